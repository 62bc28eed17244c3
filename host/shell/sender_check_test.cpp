/*
 * Checks how origins are cut out of URLs, then how the trust and token checks use exact matches.
 */
#include "shell/sender_check.h"

#include <gtest/gtest.h>

namespace morvane::shell {
namespace {

TEST(OriginOf, TakesSchemeAndAuthorityInLowerCase) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  // The first seven URLs end the authority with a slash, a query, a fragment or nothing, and keep
  // the port. The others yield no origin: user information, no "://", an empty scheme, a scheme
  // that starts with a digit, and empty text.
  const Case cases[] = {
      {"morvane://localhost/index.html", "morvane://localhost"},
      {"MORVANE://LocalHost/", "morvane://localhost"},
      {"http://127.0.0.1:1420/", "http://127.0.0.1:1420"},
      {"http://127.0.0.1:1420", "http://127.0.0.1:1420"},
      {"http://127.0.0.1:1420?x=1", "http://127.0.0.1:1420"},
      {"http://127.0.0.1:1420#top", "http://127.0.0.1:1420"},
      {"http://127.0.0.1:14200/", "http://127.0.0.1:14200"},
      {"http://evil@127.0.0.1:1420/", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"://localhost/", std::nullopt},
      {"1http://x/", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(origin_of(c.url), c.origin) << c.url;
}

TEST(SenderCheck, OnlyTrustedOriginsAreLocalContent) {
  SenderCheck check{"token", {"morvane://localhost", "http://127.0.0.1:1420"}};
  EXPECT_TRUE(check.trusted_page("morvane://localhost/index.html"));
  EXPECT_TRUE(check.trusted_page("http://127.0.0.1:1420/test.html"));
  // One digit of the port is enough to make another origin.
  EXPECT_FALSE(check.trusted_page("http://127.0.0.1:1421/"));
  EXPECT_FALSE(check.trusted_page("http://localhost:1420/"));
  EXPECT_FALSE(check.trusted_page("https://morvane.invalid/"));
  // This host begins with a trusted one, so a prefix comparison would wrongly accept it.
  EXPECT_FALSE(check.trusted_page("morvane://localhost.evil/"));
  EXPECT_FALSE(check.trusted_page(""));
}

TEST(SenderCheck, TheTokenMustMatchExactly) {
  SenderCheck check{"abc123", {}};
  EXPECT_TRUE(check.genuine("abc123"));
  // Five and seven characters against six fail on length alone, while "ABC123" has the right
  // length and fails on its bytes, since case counts.
  EXPECT_FALSE(check.genuine("abc12"));
  EXPECT_FALSE(check.genuine("abc1234"));
  EXPECT_FALSE(check.genuine("ABC123"));
  EXPECT_FALSE(check.genuine(""));
  // Two empty tokens are equal, yet the check must still refuse them.
  const SenderCheck unset{"", {}};
  EXPECT_FALSE(unset.genuine(""));
}

}  // namespace
}  // namespace morvane::shell
