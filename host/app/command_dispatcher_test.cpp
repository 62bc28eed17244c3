/*
 * Drives dispatch_ui_command with fake bodies and checks the JSON envelope that comes back, the
 * order in which bodies run and the thread they run on. The fixture's dispatch() sends one call
 * and waits for its answer, so a test can read as plain request and response. The start and secret
 * tests swap in bodies that block until released, which makes the threading visible without a real
 * backend or keyring. Answers live on the stack of the test, so they must be collected before it
 * returns.
 */
#include "app/command_dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "backend/backend_state.h"

namespace morvane::app {
namespace {

using backend::make_start_backend_reply;
using shell::Json;

class NoEvents final : public shell::EventSink {
 public:
  void emit(std::string_view, const Json&) override {}
};

// Collects the one answer of a call, from whichever thread gives it.
struct Answer {
  // Must stay declared before the future, whose initialiser takes it from this promise.
  std::promise<std::string> promise;
  std::future<std::string> future = promise.get_future();
  // Captures this, so an Answer must stay where it was built until the reply has been used.
  // set_value throws when called a second time, so a double answer cannot pass unnoticed.
  shell::Reply reply{"test", [this](std::string envelope) { promise.set_value(envelope); }};

  // Works once per Answer, because future.get() gives up its value.
  Json get() {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return Json::parse(future.get());
  }
};

// Filled without a lock although secret bodies run on the worker: dispatch() waits for each answer
// before the next call is made, so two bodies never write at the same time.
struct Ran {
  std::vector<std::string> calls;
};

class DispatcherTest : public ::testing::Test {
 protected:
  // The registry holds only the backend state and no clipboard, so a clipboard body used here must
  // not ask the handle for one.
  DispatcherTest() : app_(make_states(), std::make_shared<NoEvents>()) {
    bodies_.start_backend = [](const shell::AppHandle&) -> Result<backend::StartBackendReply> {
      return make_start_backend_reply(8123, "custom_env", std::nullopt);
    };
    bodies_.open_external_url = [this](const std::string& url, std::function<void(Status)> done) {
      ran_.calls.push_back("open " + url);
      // Finishes on the spot, so the answer is already there when the dispatcher returns.
      done(Status::success());
    };
    bodies_.read_clipboard_text = [this](const shell::AppHandle&) -> Result<std::string> {
      ran_.calls.push_back("clipboard");
      // The blanks in front and the newline at the end show that the dispatcher passes the text on
      // untrimmed.
      return std::string("  two\nlines\n");
    };
    bodies_.secure_read_secret = [this](const shell::AppHandle&,
                                        const std::string& key) -> Result<std::optional<std::string>> {
      ran_.calls.push_back("read " + key);
      // Two keys choose the outcome: "missing" gives success without a value and "bad" gives an
      // error. Every other key gives "secret".
      if (key == "missing") return std::optional<std::string>();
      if (key == "bad") return make_error("Chave invalida.");
      return std::optional<std::string>("secret");
    };
    bodies_.secure_store_secret = [this](const shell::AppHandle&, const std::string& key,
                                         const std::string& value) -> Status {
      ran_.calls.push_back("store " + key + "=" + value);
      return Status::success();
    };
    bodies_.secure_delete_secret = [this](const shell::AppHandle&, const std::string& key) -> Status {
      ran_.calls.push_back("delete " + key);
      return Status::success();
    };
  }

  static std::shared_ptr<shell::StateRegistry> make_states() {
    auto states = std::make_shared<shell::StateRegistry>();
    states->manage(std::make_shared<backend::BackendState>());
    return states;
  }

  // Returns the envelope, or null when the dispatcher did not handle it.
  Json dispatch(const std::string& command, Json args = Json::object()) {
    Answer answer;
    shell::Invocation call{command, std::move(args), app_, answer.reply};
    // An unhandled call gets no answer, so waiting for one here would never end.
    if (!dispatch_ui_command(call, bodies_)) return nullptr;
    // Waiting also keeps the local Answer alive until the worker has used its reply.
    return answer.get();
  }

  // The two envelope shapes a reply can produce; a success without a result carries an explicit
  // null value.
  static Json ok(const Json& value) { return {{"ok", true}, {"value", value}}; }
  static Json fails(const std::string& text) { return {{"ok", false}, {"error", text}}; }

  shell::AppHandle app_;
  CommandBodies bodies_;
  Ran ran_;
};

// Near misses in case, a trailing space, another name and the empty name must all be left to the
// caller, with no body run.
TEST_F(DispatcherTest, NamesAreMatchedExactly) {
  for (const char* name : {"Start_backend", "START_BACKEND", "start_backend ", "open_url", ""}) {
    EXPECT_TRUE(dispatch(name).is_null()) << name;
  }
  EXPECT_TRUE(ran_.calls.empty());
}

// Covers the paths that reach a body. An extra argument is ignored, an absent secret answers null,
// and an empty value is accepted: storing "" under "k" is recorded as "store k=".
TEST_F(DispatcherTest, CommandsAnswerWithTheirValues) {
  EXPECT_EQ(dispatch("open_external_url", {{"url", "https://x.invalid"}, {"extra", 1}}), ok(nullptr));
  EXPECT_EQ(dispatch("read_clipboard_text"), ok("  two\nlines\n"));
  EXPECT_EQ(dispatch("secure_read_secret", {{"key", "gemini_keys"}}), ok("secret"));
  EXPECT_EQ(dispatch("secure_read_secret", {{"key", "missing"}}), ok(nullptr));
  EXPECT_EQ(dispatch("secure_read_secret", {{"key", "bad"}}), fails("Chave invalida."));
  EXPECT_EQ(dispatch("secure_store_secret", {{"key", "k"}, {"value", ""}}), ok(nullptr));
  EXPECT_EQ(dispatch("secure_delete_secret", {{"key", "k"}}), ok(nullptr));
  // Comparing the whole list shows that each call ran its body once, with its own arguments and in
  // the order sent.
  const std::vector<std::string> expected = {"open https://x.invalid", "clipboard", "read gemini_keys",
                                             "read missing", "read bad", "store k=",
                                             "delete k"};
  EXPECT_EQ(ran_.calls, expected);
}

// Error texts are compared whole, so a change of wording in string_arg or type_error must be made
// here too.
TEST_F(DispatcherTest, ArgumentsAreCheckedBeforeAnyBodyRuns) {
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // Two cases are easy to misread. With key 1 and value 2 both of the wrong type, only the key is
  // reported. With "Key" in place of "key" the argument counts as missing, because names are
  // compared by case.
  const Case cases[] = {
      {"secure_store_secret", {{"key", "k"}},
       "invalid args `value` for command `secure_store_secret`: command secure_store_secret "
       "missing required key value"},
      {"secure_store_secret", {{"value", "v"}},
       "invalid args `key` for command `secure_store_secret`: command secure_store_secret "
       "missing required key key"},
      {"secure_store_secret", {{"key", 1}, {"value", 2}},
       "invalid args `key` for command `secure_store_secret`: invalid type: integer `1`, "
       "expected a string"},
      {"open_external_url", {{"url", 5}},
       "invalid args `url` for command `open_external_url`: invalid type: integer `5`, expected "
       "a string"},
      {"open_external_url", {{"url", nullptr}},
       "invalid args `url` for command `open_external_url`: invalid type: null, expected a string"},
      {"open_external_url", {{"url", {{"a", 1}}}},
       "invalid args `url` for command `open_external_url`: invalid type: map, expected a string"},
      {"open_external_url", {{"url", Json::array({"x"})}},
       "invalid args `url` for command `open_external_url`: invalid type: sequence, expected a "
       "string"},
      {"open_external_url", {{"url", true}},
       "invalid args `url` for command `open_external_url`: invalid type: boolean `true`, "
       "expected a string"},
      {"open_external_url", {{"url", 1.5}},
       "invalid args `url` for command `open_external_url`: invalid type: floating point `1.5`, "
       "expected a string"},
      {"secure_read_secret", Json::object(),
       "invalid args `key` for command `secure_read_secret`: command secure_read_secret missing "
       "required key key"},
      {"secure_delete_secret", {{"Key", "k"}},
       "invalid args `key` for command `secure_delete_secret`: command secure_delete_secret "
       "missing required key key"},
  };
  for (const Case& c : cases) EXPECT_EQ(dispatch(c.command, c.args), fails(c.error)) << c.command;
  // The fakes used here record every call, so an empty list proves that the checks stopped each
  // one first.
  EXPECT_TRUE(ran_.calls.empty());
}

// Compares the raw envelope text and not parsed JSON, so the order and spelling of the fields
// count as well. This is why it builds the invocation itself instead of using dispatch(), which
// parses the answer.
TEST_F(DispatcherTest, StartBackendAnswersTheReplyObjectWithItsFieldsInOrder) {
  Answer answer;
  shell::Invocation call{"start_backend", Json::object(), app_, answer.reply};
  ASSERT_TRUE(dispatch_ui_command(call, bodies_));
  ASSERT_EQ(answer.future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.future.get(),
            R"({"ok":true,"value":{"port":8123,"base_url":"http://127.0.0.1:8123","source":"custom_env",)"
            R"("backend_code_version":null}})");
}

// A returned error reaches the caller word for word, while a thrown one gets the internal failure
// prefix in front of its what() text.
TEST_F(DispatcherTest, AStartThatFailsOrThrowsIsRejected) {
  bodies_.start_backend = [](const shell::AppHandle&) -> Result<backend::StartBackendReply> {
    return make_error("Falha ao iniciar backend.");
  };
  EXPECT_EQ(dispatch("start_backend"), fails("Falha ao iniciar backend."));
  bodies_.start_backend = [](const shell::AppHandle&) -> Result<backend::StartBackendReply> {
    throw std::runtime_error("stack overflow");
  };
  EXPECT_EQ(dispatch("start_backend"),
            fails("Falha interna ao iniciar backend local: stack overflow"));
}

// The body takes the start lock, reuses a port if one is known, and otherwise launches and stores
// the port. Whichever call gets the lock first blocks until released while the other queues behind
// it. The second then finds port 9001, so one answer says "custom_env", the other "reused", and
// there is a single launch.
TEST_F(DispatcherTest, StartsRunOffTheCallingThreadAndQueueOnTheStartLock) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  // Atomic because the bodies count on their own threads while the test reads the total on
  // another.
  std::atomic<int> launches{0};
  bodies_.start_backend = [&](const shell::AppHandle& app) -> Result<backend::StartBackendReply> {
    auto& state = app.state<backend::BackendState>();
    auto start = state.lock_start();
    if (state.lock_state()->port) return make_start_backend_reply(*state.lock_state()->port, "reused", {});
    ++launches;
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return release; });
    // Stored before the start lock is given up, so the waiting start sees the port and does not
    // launch again.
    state.lock_state()->port = 9001;
    return make_start_backend_reply(9001, "custom_env", {});
  };
  Answer first, second;
  shell::Invocation a{"start_backend", Json::object(), app_, first.reply};
  shell::Invocation b{"start_backend", Json::object(), app_, second.reply};
  // Both dispatches return at once although the first start is blocked.
  ASSERT_TRUE(dispatch_ui_command(a, bodies_));
  ASSERT_TRUE(dispatch_ui_command(b, bodies_));
  // Neither call can answer yet, since one waits for release and the other for the start lock.
  // Checking the first is therefore enough, whichever won.
  EXPECT_EQ(first.future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  {
    // Changed under the mutex, so the waiting body cannot test the flag, miss the change and then
    // sleep through the notification.
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  // A multiset because the two threads race for the start lock, so either call may be the one that
  // launches.
  std::multiset<std::string> sources{first.get()["value"]["source"], second.get()["value"]["source"]};
  EXPECT_EQ(sources, (std::multiset<std::string>{"custom_env", "reused"}));
  EXPECT_EQ(launches.load(), 1);
}

// A keyring that takes its time must not hold the window: the secret
// commands return to the caller at once and run, in the order called, on
// another thread.
TEST_F(DispatcherTest, SecretCommandsRunOffTheCallingThreadInOrder) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::vector<std::pair<std::string, std::thread::id>> seen;
  // Shared by the read and delete bodies. It takes the mutex because the test thread uses the same
  // one to set release.
  const auto record = [&](std::string what) {
    std::lock_guard lock(mutex);
    seen.emplace_back(std::move(what), std::this_thread::get_id());
  };
  bodies_.secure_store_secret = [&](const shell::AppHandle&, const std::string& key, const std::string& value) {
    std::unique_lock lock(mutex);
    // Bounded, so that a store run on the calling thread fails the test
    // rather than hang it.
    released.wait_for(lock, std::chrono::seconds(3), [&] { return release; });
    // The wait returns with the mutex held again, so the entry is added directly; calling record
    // here would lock the same mutex twice.
    seen.emplace_back("store " + key + "=" + value, std::this_thread::get_id());
    return Status::success();
  };
  // Always answers "v2" by itself; the order is proved by seen, not by the value read.
  bodies_.secure_read_secret = [&](const shell::AppHandle&, const std::string& key) {
    record("read " + key);
    return Result<std::optional<std::string>>(std::optional<std::string>("v2"));
  };
  bodies_.secure_delete_secret = [&](const shell::AppHandle&, const std::string& key) {
    record("delete " + key);
    return Status::success();
  };
  // One Answer for each call, since all three are outstanding at the same time and dispatch()
  // would wait after the first.
  Answer stored, read, deleted;
  shell::Invocation store{"secure_store_secret", {{"key", "k"}, {"value", "v2"}}, app_, stored.reply};
  shell::Invocation get{"secure_read_secret", {{"key", "k"}}, app_, read.reply};
  shell::Invocation remove{"secure_delete_secret", {{"key", "k"}}, app_, deleted.reply};
  ASSERT_TRUE(dispatch_ui_command(store, bodies_));
  ASSERT_TRUE(dispatch_ui_command(get, bodies_));
  ASSERT_TRUE(dispatch_ui_command(remove, bodies_));
  // The store is still held, so an answer here would mean that the read had overtaken it.
  EXPECT_EQ(read.future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  EXPECT_EQ(stored.get(), ok(nullptr));
  EXPECT_EQ(read.get(), ok("v2"));
  EXPECT_EQ(deleted.get(), ok(nullptr));
  // All three answers are in, so no body is still writing and seen can be read without the mutex.
  // A wrong size stops the test here, because the lines below index three entries.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "store k=v2");
  EXPECT_EQ(seen[1].first, "read k");
  EXPECT_EQ(seen[2].first, "delete k");
  // Compared with the test's own thread, which made the calls and stands in for the window's
  // thread.
  for (const auto& [what, thread] : seen) EXPECT_NE(thread, std::this_thread::get_id()) << what;
}

}  // namespace
}  // namespace morvane::app
