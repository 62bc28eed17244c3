/*
 * Drives the router as the page would, with JSON text in and an envelope out, but with no webview.
 * The fixture joins a fixed token, one trusted origin, a small permission table and a handler with
 * three commands. call sends a message and parses the answer that arrives before handle returns;
 * the deferred case calls the router directly, because its answer comes later. Expected values are
 * whole envelopes, so the exact error texts are part of what is checked.
 */
#include "shell/bridge_router.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace morvane::shell {
namespace {

class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, const Json&) override {}
};

// Grants window.title although the router does not implement it, which lets a test get past the
// permission check and reach the "not found" answer.
class GrantsOnly final : public PermissionTable {
 public:
  bool allows(std::string_view command, const Caller& caller) const override {
    const bool granted = command == "app.version" || command == "event.listen" ||
                         command == "event.unlisten" || command == "window.title";
    // The table itself looks at local_content: for platform commands the router leaves the
    // sender's standing to the table.
    return granted && caller.local_content && caller.window_label == "main";
  }
};

constexpr auto kPage = "morvane://localhost/index.html";

class BridgeRouterTest : public ::testing::Test {
 protected:
  BridgeRouterTest()
      : app_(std::make_shared<StateRegistry>(), std::make_shared<NoEvents>()),
        router_(SenderCheck{"tok", {"morvane://localhost"}}, std::make_shared<GrantsOnly>(),
                "1.0.3-beta.15", [this](Invocation& call) {
                  if (call.command == "echo") {
                    call.reply.resolve(call.args);
                    return true;
                  }
                  if (call.command == "throws") throw std::runtime_error("boom");
                  if (call.command == "later") {
                    // Keeps a copy of the reply, so the answer can be given after the handler has
                    // returned.
                    pending_.push_back(call.reply);
                    return true;
                  }
                  // Any other name is left untaken, and the router answers "not found".
                  return false;
                }) {}

  Json call(const Json& message, const char* page = kPage, const char* window = "main") {
    return call_text(message.dump(), page, window);
  }

  // Fits only commands that answer at once. The callback refers to the local envelope, so a reply
  // kept for later would write to a string that is gone. With no answer the result is a null Json.
  Json call_text(const std::string& text, const char* page = kPage, const char* window = "main") {
    std::string envelope;
    router_.handle(text, page, window, app_, [&](std::string e) { envelope = std::move(e); });
    return envelope.empty() ? Json() : Json::parse(envelope);
  }

  static Json message(const std::string& command, Json args = Json::object(),
                      const std::string& token = "tok") {
    return {{"token", token}, {"command", command}, {"args", std::move(args)}};
  }

  static Json rejected(const std::string& text) { return {{"ok", false}, {"error", text}}; }
  static Json resolved(const Json& value) { return {{"ok", true}, {"value", value}}; }

  AppHandle app_;
  BridgeRouter router_;
  std::vector<Reply> pending_;
};

TEST_F(BridgeRouterTest, ApplicationCommandsReachTheHandler) {
  EXPECT_EQ(call(message("echo", {{"a", "b"}})), resolved({{"a", "b"}}));
}

TEST_F(BridgeRouterTest, UnknownCommandsAreNotFound) {
  // Having no dot, this name goes to the application's handler, which declines it.
  EXPECT_EQ(call(message("Start_backend")), rejected("Command Start_backend not found"));
  // window is a known plugin, so the missing grant decides before anyone asks whether the command
  // exists.
  EXPECT_EQ(call(message("window.set_size")), rejected("Command window.set_size not allowed by ACL"));
  EXPECT_EQ(call(message("window.title")), rejected("Command window.title not found"));
}

TEST_F(BridgeRouterTest, PlatformCommandsOutsideTheGrantAreRefused) {
  EXPECT_EQ(call(message("window.set_title", {{"value", "x"}})),
            rejected("Command window.set_title not allowed by ACL"));
  EXPECT_EQ(call(message("log.log")), rejected("Command log.log not allowed by ACL"));
  // The command is granted, but only to the window labelled exactly "main".
  EXPECT_EQ(call(message("app.version"), kPage, "main2"),
            rejected("Command app.version not allowed by ACL"));
}

TEST_F(BridgeRouterTest, CallsFromOtherSendersAreRefused) {
  // The token is right and the page is wrong; the next call turns this round. Either failure alone
  // is enough for a refusal.
  EXPECT_EQ(call(message("echo"), "http://127.0.0.1:9999/"),
            rejected("Command echo not allowed by ACL"));
  EXPECT_EQ(call(message("echo", {}, "forged")), rejected("Command echo not allowed by ACL"));
  EXPECT_EQ(call(message("app.version", {}, "forged")),
            rejected("Command app.version not allowed by ACL"));
}

TEST_F(BridgeRouterTest, MalformedMessagesAreRejected) {
  EXPECT_EQ(call_text("{"), rejected("malformed bridge message"));
  // The text is valid JSON here, but args must be an object, and the message names the command.
  EXPECT_EQ(call(message("echo", Json::array())),
            rejected("invalid args for command `echo`: expected an object"));
}

TEST_F(BridgeRouterTest, AFailingBodyBecomesARejection) {
  EXPECT_EQ(call(message("throws")), rejected("boom"));
}

TEST_F(BridgeRouterTest, DeferredAnswersArriveLater) {
  std::string envelope;
  router_.handle(message("later").dump(), kPage, "main", app_,
                 [&](std::string e) { envelope = std::move(e); });
  // The handler took the command without answering, so nothing has been delivered yet.
  EXPECT_TRUE(envelope.empty());
  ASSERT_EQ(pending_.size(), 1u);
  pending_[0].resolve("done");
  EXPECT_EQ(Json::parse(envelope), resolved("done"));
}

TEST_F(BridgeRouterTest, VersionAndEventSubscriptions) {
  EXPECT_EQ(call(message("app.version")), resolved("1.0.3-beta.15"));
  EXPECT_EQ(call(message("event.listen", {{"event", "progress"}, {"handler", 3}})), resolved(3));
  EXPECT_EQ(call(message("event.listen", {{"event", "progress"}, {"handler", 4}})), resolved(4));
  // The ids come back in ascending order because they are kept in a set.
  EXPECT_EQ(router_.subscriptions().handlers("progress"), (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(call(message("event.unlisten", {{"event", "progress"}, {"handler", 3}})),
            resolved(nullptr));
  EXPECT_EQ(router_.subscriptions().handlers("progress"), (std::vector<std::int64_t>{4}));
  EXPECT_TRUE(router_.subscriptions().handlers("other").empty());
  EXPECT_EQ(call(message("event.listen", {{"event", 1}, {"handler", 3}})),
            rejected("invalid args `event` for command `event.listen`: expected a string"));
  // The string "3" is not converted to a number.
  EXPECT_EQ(call(message("event.listen", {{"event", "e"}, {"handler", "3"}})),
            rejected("invalid args `handler` for command `event.listen`: expected an integer"));
}

TEST(PlatformCommandNames, AreNamedAfterAShellPlugin) {
  EXPECT_TRUE(is_platform_command("window.set_title"));
  EXPECT_TRUE(is_platform_command("app.version"));
  EXPECT_FALSE(is_platform_command("start_backend"));
  EXPECT_FALSE(is_platform_command("window."));
  // The part before the dot must equal a plugin name in full; "windows" merely begins with one.
  EXPECT_FALSE(is_platform_command("windows.title"));
  EXPECT_FALSE(is_platform_command(".title"));
}

}  // namespace
}  // namespace morvane::shell
