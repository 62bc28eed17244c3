/*
 * Checks the envelope builders by their exact text and the message parser by what it accepts and
 * refuses. Most envelope cases compare whole strings, so spacing and key order count too. Parser
 * cases look at the Result first and read the message only once it is known to be there.
 */
#include "shell/envelope.h"

#include <gtest/gtest.h>

namespace morvane::shell {
namespace {

TEST(Envelope, SuccessCarriesTheValue) {
  EXPECT_EQ(success_envelope(nullptr), R"({"ok":true,"value":null})");
  EXPECT_EQ(success_envelope({{"port", 8000}}), R"({"ok":true,"value":{"port":8000}})");
}

TEST(Envelope, FailureCarriesThePlainMessage) {
  // In the raw string, \" and \n are two-character JSON escapes, not a quote and a line break.
  EXPECT_EQ(failure_envelope("Falha ao abrir link: \"x\"\n"),
            R"({"ok":false,"error":"Falha ao abrir link: \"x\"\n"})");
}

TEST(Envelope, InvalidUtf8NeverBreaksTheEnvelope) {
  const auto text = failure_envelope("bad \xff byte");
  // This parse throws on broken JSON or UTF-8, which would fail the test by itself.
  const auto parsed = nlohmann::json::parse(text);
  EXPECT_EQ(parsed["ok"], false);
  EXPECT_TRUE(parsed["error"].is_string());
}

TEST(BridgeMessage, ReadsTokenCommandAndArguments) {
  auto message = parse_bridge_message(R"({"token":"t","command":"echo","args":{"a":"b"}})");
  ASSERT_TRUE(message.ok());
  EXPECT_EQ(message->token, "t");
  EXPECT_EQ(message->command, "echo");
  EXPECT_EQ(message->args, nlohmann::json({{"a", "b"}}));
}

TEST(BridgeMessage, MissingOrNullArgumentsAreAnEmptyObject) {
  for (const char* text : {R"({"token":"t","command":"c"})",
                           R"({"token":"t","command":"c","args":null})"}) {
    auto message = parse_bridge_message(text);
    ASSERT_TRUE(message.ok()) << text;
    EXPECT_TRUE(message->args.is_object());
    EXPECT_TRUE(message->args.empty());
  }
}

TEST(BridgeMessage, MalformedMessagesAreRefused) {
  // From coarse to fine: text that is not JSON, JSON that is not an object, then a missing or
  // wrongly typed token, command or args.
  const char* cases[] = {
      "",
      "not json",
      "[]",
      "\"text\"",
      R"({"command":"c"})",
      R"({"token":5,"command":"c"})",
      R"({"token":"t"})",
      R"({"token":"t","command":["c"]})",
      R"({"token":"t","command":"c","args":[1]})",
      R"({"token":"t","command":"c","args":"x"})",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(parse_bridge_message(text).ok()) << text;
  }
}

}  // namespace
}  // namespace morvane::shell
