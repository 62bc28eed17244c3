// A host for pages of the interface's own library modules: the real window,
// version and permission table, a page from the development server, WebKit's
// stand-in microphone, and one command that makes the host emit a native
// event to the page.
#include <iostream>
#include <string>
#include <thread>

#include "config/embedded_asset_source.h"
#include "config/identity.h"
#include "config/interface_files.h"
#include "config/permissions.h"
#include "config/security_policy.h"
#include "shell/shell.h"

namespace {

using namespace morvane;

// Quotes, a newline, a closing script tag, U+2028 and accented letters must
// reach the page unchanged.
const shell::Json kProbePayload = {{"text", "a\"b'c\n</script>\u2028ção"}, {"n", 1}};

bool handle(shell::Invocation& call) {
  if (call.command != "emit_probe_event") return false;
  // From another thread, as the host's own events are.
  std::thread([app = call.app] { app.emit("probe-event", kProbePayload); }).join();
  call.reply.resolve(nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: morvane-bridge-probe-host PAGE_URL" << std::endl;
    return 2;
  }
  shell::ShellConfig config;
  config.window = {"main", "Morvane", 1100, 720, 800, 600, true, true, {}, 0};
  config.start_url = argv[1];
  config.trusted_origins = {"http://127.0.0.1:1420"};
  config.assets = std::make_shared<config::EmbeddedAssetSource>(config::embedded_interface_files(),
                                                               config::content_security_policy());
  config.permissions = std::make_shared<config::CommandPermissions>();
  config.app_version = std::string(config::kVersion);
  config.mock_capture_devices = true;
  auto app = shell::Builder().invoke_handler(handle).build(std::move(config));
  if (!app) {
    std::cerr << app.error() << std::endl;
    return 1;
  }
  return (*app)->run(nullptr);
}
