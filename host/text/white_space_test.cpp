#include "text/white_space.h"

#include <gtest/gtest.h>

namespace morvane::text {
namespace {

TEST(WhiteSpace, TrimRemovesUnicodeWhiteSpaceAndKeepsBrokenBytes) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {" \t\n a b \r\n", "a b"},
      {"\u00a0\u3000x\u2028\u0085", "x"},
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not white space
      {"   ", ""},
      {"", ""},
      {" \xff ", "\xff"},
      {"\xe2\x80 x", "\xe2\x80 x"},   // a cut sequence ends the trimming at the front
      {"x \xe3\x80", "x \xe3\x80"},   // and at the back
      {"\u3000\xc0\x80\u3000", "\xc0\x80"},  // an overlong form is no character
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace morvane::text
