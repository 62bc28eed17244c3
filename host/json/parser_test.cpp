/*
 * Runs texts through `parse` and compares either the whole fault message, position included, or
 * the tree that comes back. Fault checks go through one helper that turns both outcomes into a
 * string, so an expectation is a plain text comparison. Checks on accepted text assert success
 * first and then walk the tree through the accessors of `Value`. The depth and size limits are
 * tried on both sides of their edge.
 */
#include "json/parser.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane::json {
namespace {

// A text that parses gives "(parsed)", which no fault message can equal since those end in a
// position, so a wrongly accepted text shows up as a readable mismatch.
std::string fault_of(std::string_view text, const Limits& limits = {}) {
  Result<Value> parsed = parse(text, limits);
  return parsed ? std::string("(parsed)") : parsed.error();
}

TEST(JsonParse, SyntaxFaultsNameTheirPosition) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", "unexpected end of input at line 1 column 1"},
      {"  \n ", "unexpected end of input at line 2 column 2"},
      {"{", "unexpected end of input at line 1 column 2"},
      {"{\"a\":", "unexpected end of input at line 1 column 6"},
      {"\"abc", "unexpected end of input at line 1 column 5"},
      {"{}x", "trailing characters at line 1 column 3"},
      {"{}\n  {}", "trailing characters at line 2 column 3"},
      {"[1,]", "expected value at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1,}", "expected a string key at line 1 column 8"},
      {"{1:2}", "expected a string key at line 1 column 2"},
      {"'a'", "expected value at line 1 column 1"},
      {"trux", "expected value at line 1 column 4"},
      {"tru", "unexpected end of input at line 1 column 4"},
      {"nul", "unexpected end of input at line 1 column 4"},
      {"01", "invalid number at line 1 column 1"},
      {"-", "unexpected end of input at line 1 column 2"},
      {"-a", "invalid number at line 1 column 1"},
      {"1.", "unexpected end of input at line 1 column 3"},
      {"[1.e3]", "invalid number at line 1 column 2"},
      {"[1e+]", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {"\"a\x01\"", "control character in string at line 1 column 3"},
      {"\"a\nb\"", "control character in string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 2"},
      {"\"\\u12G4\"", "invalid \\u escape at line 1 column 6"},
      {"\"\\ud800\"", "unpaired surrogate in \\u escape at line 1 column 2"},
      {"\"\\udc00\"", "unpaired surrogate in \\u escape at line 1 column 2"},
      {"\"\\ud800\\u0041\"", "unpaired surrogate in \\u escape at line 1 column 2"},
      {"\"\xff\"", "invalid UTF-8 at line 1 column 2"},
      {"\"\xc3\"", "invalid UTF-8 at line 1 column 2"},
      {"\"\xc3", "invalid UTF-8 at line 1 column 2"},
      {"\"\xc0\xaf\"", "invalid UTF-8 at line 1 column 2"},          // overlong "/"
      {"\"\xe0\x80\xaf\"", "invalid UTF-8 at line 1 column 2"},      // overlong, three bytes
      {"\"\xed\xa0\x80\"", "invalid UTF-8 at line 1 column 2"},      // an encoded surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid UTF-8 at line 1 column 2"},  // above U+10FFFF
      {"\"\xe2\x82\"", "invalid UTF-8 at line 1 column 2"},          // cut short
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},       // a byte-order mark
      {"\"ção\" x", "trailing characters at line 1 column 7"},  // columns count characters
      {"{\"a\":1}\n\t\"\xe2\x82\xac\" 2", "trailing characters at line 2 column 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_of(c.text), c.expected) << c.text;
}

TEST(JsonParse, AcceptsEveryFormOfValue) {
  Result<Value> parsed = parse(
      " {\"s\": \"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e7\\ud83d\\ude00\\u0000z\", \"n\": [0, -0, 12.5e-3, "
      "1E+2, -7], \"t\": true, \"f\": false, \"z\": null, \"e\": {}, \"l\": []}\r\n");
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& members = parsed->members();
  ASSERT_EQ(members.size(), 7u);
  EXPECT_EQ(members[0].value.text(), std::string("a\"\\/\b\f\n\r\t\xc3\xa7\xf0\x9f\x98\x80\0z", 17));
  const auto& numbers = members[1].value.items();
  ASSERT_EQ(numbers.size(), 5u);
  // The lexeme keeps the spelling of the source, so the exponent form comes back unconverted.
  EXPECT_EQ(numbers[2].number_lexeme(), "12.5e-3");
  EXPECT_EQ(numbers[4].number_lexeme(), "-7");
  EXPECT_TRUE(members[2].value.boolean());
  EXPECT_FALSE(members[3].value.boolean());
  EXPECT_TRUE(members[4].value.is_null());
  EXPECT_TRUE(members[5].value.members().empty());
  EXPECT_TRUE(members[6].value.items().empty());
}

// A repeated key is no fault at this level: both members stay in document order, and the record
// reader decides what repetition means.
TEST(JsonParse, KeepsPositionsAndRepeatedKeys) {
  Result<Value> parsed = parse("{\n  \"a\": [1, \"x\"],\n  \"a\": null\n}");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->position(), (Position{1, 1}));
  EXPECT_EQ(parsed->object_end(), (Position{4, 1}));
  const auto& members = parsed->members();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].key_position, (Position{2, 3}));
  EXPECT_EQ(members[0].value.position(), (Position{2, 8}));
  EXPECT_EQ(members[0].value.items()[1].position(), (Position{2, 12}));
  EXPECT_EQ(members[1].key, "a");
  EXPECT_EQ(members[1].value.position(), (Position{3, 8}));
}

TEST(JsonParse, DepthLimit) {
  const std::string deepest_allowed = std::string(64, '[') + std::string(64, ']');
  EXPECT_TRUE(parse(deepest_allowed));
  // The fault sits on the bracket that opens level 65, so its column equals the depth reached.
  EXPECT_EQ(fault_of(std::string(65, '[') + std::string(65, ']')),
            "nesting deeper than 64 levels at line 1 column 65");
  // Far past the limit, neither the parser nor the tree's destruction recurses deeply.
  EXPECT_EQ(fault_of(std::string(1'000'000, '[')),
            "nesting deeper than 64 levels at line 1 column 65");
  // Objects and arrays share one count: the braces at columns 1 and 6 use up both levels, and the
  // bracket at column 11 is the third.
  EXPECT_EQ(fault_of("{\"a\":{\"b\":[]}}", Limits{.max_depth = 2}),
            "nesting deeper than 2 levels at line 1 column 11");
}

TEST(JsonParse, SizeLimit) {
  const Limits ten{.max_bytes = 10};
  EXPECT_TRUE(parse("[1,2,3,44]", ten));
  EXPECT_EQ(fault_of("[1,2,3,4,5]", ten), "document larger than 10 bytes at line 1 column 11");
  // White space after the value counts towards the size too.
  EXPECT_EQ(fault_of("[1]" + std::string(20, ' '), ten),
            "document larger than 10 bytes at line 1 column 11");
  // The eleventh byte is the second half of the two-byte character at column 10, so the fault
  // names that character's column and not a byte offset.
  EXPECT_EQ(fault_of("\"abcdefgh\xc3\xa7\"", ten),
            "document larger than 10 bytes at line 1 column 10");
  // Blank text would otherwise end in "unexpected end of input"; the size fault takes precedence.
  EXPECT_EQ(fault_of(std::string(5 * 1024 * 1024, ' ')),
            "document larger than 4194304 bytes at line 1 column 4194305");
}

TEST(JsonParse, LargeDocumentWithinTheLimit) {
  // The loop adds two bytes at a time and stops at 4194302; the bracket makes 4194303, one byte
  // under the default limit.
  std::string text = "[0";
  while (text.size() < 4 * 1024 * 1024 - 3) text += ",0";
  text += "]";
  Result<Value> parsed = parse(text);
  ASSERT_TRUE(parsed) << parsed.error();
  // A list of n one-digit items takes 2n + 1 bytes: n digits, n - 1 commas and two brackets. Here
  // that gives 2097151 items.
  EXPECT_EQ(parsed->items().size(), (text.size() - 1) / 2);
}

}  // namespace
}  // namespace morvane::json
