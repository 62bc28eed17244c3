/*
 * Runs byte strings through decode_utf8_lossy, one parameterized case each, and compares the whole
 * decoded text.
 */
#include "backend/lossy_utf8.h"

#include <gtest/gtest.h>

namespace morvane::backend {
namespace {

struct LossyCase {
  std::string bytes;
  std::string expected;
};

class LossyDecoding : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossyDecoding, ReplacesEachMaximalInvalidSubpartOnce) {
  EXPECT_EQ(decode_utf8_lossy(GetParam().bytes), GetParam().expected);
}

// U+FFFD in UTF-8. The last case feeds it in as input: a replacement character already in the text
// must pass unchanged.
const std::string R = "\xEF\xBF\xBD";

// F4 allows a second byte up to 8F, so in F4 90 80 80 the lead fails alone and the three bytes
// after it cannot lead: four replacements.
INSTANTIATE_TEST_SUITE_P(
    Utf8, LossyDecoding,
    ::testing::Values(LossyCase{"plain", "plain"}, LossyCase{"a\xC3\xA7\xC3\xA3o", "a\xC3\xA7\xC3\xA3o"},
                      LossyCase{"\xFF", R}, LossyCase{"a\xFF" "b", "a" + R + "b"},
                      LossyCase{std::string("\0x", 2), std::string("\0x", 2)},
                      // A truncated three-byte sequence is one subpart.
                      LossyCase{"\xE2\x82", R}, LossyCase{"\xE2\x82" "a", R + "a"},
                      // Surrogates and overlong forms are invalid from their first byte on.
                      LossyCase{"\xED\xA0\x80", R + R + R}, LossyCase{"\xC0\xAF", R + R},
                      LossyCase{"\xF4\x90\x80\x80", R + R + R + R},
                      LossyCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                      LossyCase{"\xF0\x9F\x98", R}, LossyCase{"\xF0\x9F\x98" "a", R + "a"}, LossyCase{R, R}));

}  // namespace
}  // namespace morvane::backend
