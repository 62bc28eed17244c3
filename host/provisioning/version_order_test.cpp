#include "provisioning/version_order.h"

#include <gtest/gtest.h>

namespace morvane::provisioning {
namespace {

TEST(CompareVersions, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.3-beta.15", "1.0.3", true},   // a trailing pre-release number counts above
      {"1.0.3", "1.0.3-beta.15", false},
      {"1.0.3-beta.16", "1.0.3-beta.15", true},
      {"1.10", "1.9", true},              // numbers, not text
      {"1.9", "1.10", false},
      {"1.0.0", "1.0", true},             // the longer list wins a tie
      {"1.0", "1.0.0", false},
      {"1.0", "1.0", false},              // equal is not newer
      {"v1.0", "1.0", false},             // only the digits count
      {"beta-2", "1.9", true},
      {"001.2", "1.2", false},            // leading zeros
      {"1.99999999999.2", "1.3", false},  // a run past 32 bits is dropped: 1.2 against 1.3
      {"4294967295", "4294967294", true},
      {"", "1", false},
      {"1", "", true},
      {" abc ", "abb", true},             // no digits on either side: trimmed bytes
      {"abc", "abc ", false},
      {"b", "abc", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.newer) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace morvane::provisioning
