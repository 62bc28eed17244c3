// A test program over the desktop shell alone: one window showing a test
// page that exercises the bridge and prints what it saw as one line
// "REPORT {json}" on standard output.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "shell/shell.h"

namespace {

using namespace morvane::shell;

// The script awaits its calls one after another, and settle() turns a rejection into a recorded
// value, so a refused call does not end the run. raw() posts straight to the message handler, past
// bridge.invoke, to send text the bridge would not. nextEvent(1) must come before the first
// "emit", or the event could arrive with nobody waiting. One delivery before the unlisten and none
// after it makes eventsAfterUnlisten 1.
constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>harness</title></head>
<body><h1>Bridge harness</h1>
<script>
const bridge = window.__MORVANE_BRIDGE__;
const channel = window.webkit.messageHandlers.morvane;
const settle = (promise) => promise.then(
  (value) => ({ ok: true, value }),
  (error) => ({ ok: false, error, type: typeof error }));
const raw = (message) => settle(channel.postMessage(message).then((text) => JSON.parse(text)));
function fromFrame() {
  return new Promise((resolve) => {
    window.addEventListener('message', (event) => resolve(event.data), { once: true });
    const frame = document.createElement('iframe');
    frame.src = 'data:text/html,<script>' +
      'window.webkit.messageHandlers.morvane.postMessage(JSON.stringify(' +
      '{token:"guess",command:"echo",args:{}})).then(' +
      '(t)=>parent.postMessage(JSON.parse(t),"*"),(e)=>parent.postMessage(String(e),"*"))' +
      '</scr' + 'ipt>';
    document.body.appendChild(frame);
  });
}
function nextEvent(id) {
  return new Promise((resolve) => { waiting.set(id, resolve); });
}
const waiting = new Map();
const received = [];
async function main() {
  const report = {};
  report.echo = await settle(bridge.invoke('echo', { text: 'olá "x"', n: 5 }));
  report.noArgs = await settle(bridge.invoke('echo'));
  report.fail = await settle(bridge.invoke('fail'));
  report.worker = await settle(bridge.invoke('from_worker'));
  report.unknown = await settle(bridge.invoke('Echo'));
  report.dropped = await settle(bridge.invoke('drop'));
  report.platformDenied = await settle(bridge.invoke('window.set_title', { title: 'x' }));
  report.version = await settle(bridge.invoke('app.version'));
  report.malformed = await raw('{not json');
  report.notText = await raw(5);
  report.forged = await raw(JSON.stringify({ token: 'guess', command: 'echo', args: {} }));
  // Another origin's frame is refused before it loads, or its call is.
  report.frame = await Promise.race([fromFrame(), new Promise((r) => setTimeout(() => r('no answer'), 2000))]);
  const id = bridge.registerCallback((payload) => { received.push(payload); waiting.get(1)?.(payload); });
  report.listen = await settle(bridge.invoke('event.listen', { event: 'harness-event', handler: id }));
  const first = nextEvent(1);
  await bridge.invoke('emit');
  report.event = await first;
  report.unlisten = await settle(bridge.invoke('event.unlisten', { event: 'harness-event', handler: id }));
  await bridge.invoke('emit');
  await new Promise((resolve) => setTimeout(resolve, 300));
  report.eventsAfterUnlisten = received.length;
  await bridge.invoke('report', { report });
}
main().catch((error) => bridge.invoke('report', { report: { crashed: String(error) } }));
</script></body></html>
)HTML";

class TestPage final : public AssetSource {
 public:
  // The path is ignored: whatever is asked for gets the same page with the same content type.
  AssetResponse serve(std::string_view) const override {
    return {Bytes(kPage), "text/html; charset=utf-8", {}};
  }
};

class Grants final : public PermissionTable {
 public:
  // Names are compared exactly and three conditions must hold together. "window.set_title" is not
  // among the granted names, so the page's platformDenied call is refused here even from local
  // content in "main".
  bool allows(std::string_view command, const Caller& caller) const override {
    const bool granted =
        command == "app.version" || command == "event.listen" || command == "event.unlisten";
    return granted && caller.local_content && caller.window_label == "main";
  }
};

// Quotes, a newline, a closing script tag, U+2028 and accented letters must
// reach the page unchanged.
const Json kTrickyPayload = {{"text", "a\"b'c\n</script>\u2028ção"}, {"n", 1}};

// Returns true once a command is taken, even if its answer comes later or never, and false for a
// name it does not know. Case counts: "Echo" matches no branch and returns false.
bool handle(Invocation& call) {
  if (call.command == "echo") {
    call.reply.resolve(call.args);
  } else if (call.command == "fail") {
    call.reply.reject("Falha de teste: \"aspas\"\nlinha");
  } else if (call.command == "from_worker") {
    // The reply is copied into the thread because `call` is only a reference, which the detached
    // thread may outlive. The 100 ms pause lets handle() return first, so the answer comes late
    // and from another thread.
    std::thread([reply = call.reply] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      reply.resolve("from worker");
    }).detach();
  } else if (call.command == "drop") {
    // Answering nothing: the dropped reply must still settle the promise.
  } else if (call.command == "emit") {
    // join() holds back the reply until app.emit has returned, so the page's await on "emit"
    // cannot finish before the event was handed over.
    std::thread([app = call.app] { app.emit("harness-event", kTrickyPayload); }).join();
    call.reply.resolve(nullptr);
  } else if (call.command == "report") {
    // std::endl flushes, so a reader on a pipe gets the line while the window is still running;
    // this branch does not end the program.
    std::cout << "REPORT " << call.args["report"].dump() << std::endl;
    call.reply.resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Exits with 1 and the error text on standard error when the shell cannot be built, otherwise with
// whatever run() returns.
int main() {
  ShellConfig config;
  config.window = {"main", "Morvane", 1100, 720, 800, 600, true, true, {}, 0};
  config.start_url = "morvane://localhost/";
  // An origin is scheme and host without a path, so it has no trailing slash, unlike the start URL
  // it must cover.
  config.trusted_origins = {"morvane://localhost"};
  config.assets = std::make_shared<TestPage>();
  config.permissions = std::make_shared<Grants>();
  config.app_version = "9.9.9-test";
  auto app = Builder().invoke_handler(handle).build(std::move(config));
  if (!app) {
    std::cerr << app.error() << std::endl;
    return 1;
  }
  return (*app)->run(nullptr);
}
