/*
 * Checks the UTF-8 functions against tables of byte strings: one table runs through both the lossy
 * conversion and the validity check, the other through decoding of the first code point.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace morvane::text {
namespace {

using namespace std::string_literals;

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, LossyDecodingReplacesEachMaximalIllFormedPart) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The s suffix keeps the bytes after a NUL, which a plain literal would lose. One literal is
  // split before its A, since A is a hex digit and would otherwise join the escape.
  const Case cases[] = {
      {"", ""},
      {"  two\nlines\n", "  two\nlines\n"},
      {"a\0b"s, "a\0b"s},
      {"ol\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80", "ol\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xFF", kFffd},
      {"a\xC3", "a" + kFffd},
      {"\xE2\x82", kFffd},                        // truncated: one part
      {"\xF0\x9F\x98" "A", kFffd + "A"},
      {"\xE2\x82\xE2\x82\xAC", kFffd + "\xE2\x82\xAC"},
      {"\xC0\xAF", kFffd + kFffd},                // overlong
      {"\xE0\x80\x80", kFffd + kFffd + kFffd},    // overlong
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},    // a surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // past U+10FFFF
      {"\x80\x80", kFffd + kFffd},
      {"caf\xE9", "caf" + kFffd},                 // Latin-1
      {"\x80x", kFffd + "x"},                     // stray continuation
      {"\xE2\x82x", kFffd + "x"},                 // truncated in the middle
      {"\xF0\x9F\x8E", kFffd},                    // truncated four-byte form
      {"\xE2\x80\xA8", "\xE2\x80\xA8"},          // U+2028 is plain text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
    // Text is valid exactly when the lossy conversion leaves it unchanged, so the expected answer
    // needs no column of its own.
    EXPECT_EQ(is_utf8(c.bytes), c.bytes == c.text) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, DecodesTheFirstCodePoint) {
  struct Case {
    std::string bytes;
    std::optional<char32_t> value;
    std::size_t length;
  };
  // For example, C2 85 gives (0x02 << 6) | 0x05 = 0x85 with length 2. The length of a case without
  // a value is not compared.
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC2\x85", U'\u0085', 2},
      {"\xE2\x80\xA8x", U'\u2028', 3},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"", std::nullopt, 0},
      {"\xC2", std::nullopt, 0},
      {"\xED\xBF\xBF", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    auto decoded = decode_utf8(c.bytes);
    // Ends the test on a mismatch, so the expected value below is never read while empty.
    ASSERT_EQ(decoded.has_value(), c.value.has_value()) << testing::PrintToString(c.bytes);
    if (decoded) {
      EXPECT_EQ(decoded->value, *c.value);
      EXPECT_EQ(decoded->length, c.length);
    }
  }
}

}  // namespace
}  // namespace morvane::text
