/*
 * Checks trimming and the reading of environment variables. The variable cases run through an
 * overlay of platform::Environment, which is shared state and is therefore cleared at the end.
 */
#include "provisioning/text.h"

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace morvane::provisioning {
namespace {

TEST(ProvisioningText, TrimRemovesUnicodeWhiteSpace) {
  EXPECT_EQ(trim(" \t\n a b \r\n"), "a b");
  EXPECT_EQ(trim("\u00a0\u3000x\u2028\u0085"), "x");
  EXPECT_EQ(trim("\u200bx"), "\u200bx");  // a zero-width space is not white space
  EXPECT_EQ(trim("   "), "");
  // Trimming does not need valid UTF-8: the stray byte stays and only the spaces go.
  EXPECT_EQ(trim(" \xff "), "\xff");
}

TEST(ProvisioningText, TextVariables) {
  platform::Environment::set_overlay("MORVANE_TEST_TEXT", "  value  ");
  EXPECT_EQ(read_text_variable("MORVANE_TEST_TEXT"), "value");
  platform::Environment::set_overlay("MORVANE_TEST_TEXT", " \t ");
  EXPECT_FALSE(read_text_variable("MORVANE_TEST_TEXT"));
  // Not blank, yet refused, because 0xff cannot occur in UTF-8.
  platform::Environment::set_overlay("MORVANE_TEST_TEXT", "a\xff");
  EXPECT_FALSE(read_text_variable("MORVANE_TEST_TEXT"));
  EXPECT_FALSE(read_text_variable("MORVANE_TEST_UNSET_VARIABLE"));
  platform::Environment::clear_overlay();
}

}  // namespace
}  // namespace morvane::provisioning
