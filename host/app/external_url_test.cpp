/*
 * Runs accepted_external_url over a table of links and compares the accepted text or the exact
 * refusal. No browser is opened, since open_external_url is not called.
 */
#include "app/external_url.h"

#include <gtest/gtest.h>

namespace morvane::app {
namespace {

constexpr auto kBadScheme = "URL externa invalida para download.";
constexpr auto kBadCharacter = "URL externa contem caracteres invalidos.";

TEST(ExternalUrl, AcceptsHttpLinksTrimmedAndRefusesTheRest) {
  struct Case {
    std::string url;
    std::string accepted;  // empty: refused with `error`
    const char* error;
  };
  // White space is trimmed only at the ends, Unicode kinds included, so a tab inside a link is
  // refused. The NUL case gives its length, 20, for the 18 characters of the link, the NUL and the
  // "a"; a plain literal would end at the NUL and be accepted.
  const Case cases[] = {
      {"  https://example.com/a b  ", "https://example.com/a b", nullptr},
      {"\t\n\u00A0\u2028https://x.invalid/\u3000\u0085", "https://x.invalid/", nullptr},
      {"http://", "http://", nullptr},
      {"https://", "https://", nullptr},
      {"https://exemplo.com.br/ação?q=olá", "https://exemplo.com.br/ação?q=olá", nullptr},
      {"https://x.invalid/\u200B", "https://x.invalid/\u200B", nullptr},  // not white space
      {"", "", kBadScheme},
      {"   ", "", kBadScheme},
      {"http:/", "", kBadScheme},
      {"HTTPS://x.invalid", "", kBadScheme},
      {"Http://x.invalid", "", kBadScheme},
      {"ftp://x.invalid", "", kBadScheme},
      {"mailto:a@x.invalid", "", kBadScheme},
      {"file:///etc/passwd", "", kBadScheme},
      {"x.invalid", "", kBadScheme},
      {" javascript:alert(1)", "", kBadScheme},
      {"https://x.invalid/\ta", "", kBadCharacter},
      {"https://x.invalid/\na", "", kBadCharacter},
      {"https://x.invalid/\u0085a", "", kBadCharacter},
      {"https://x.invalid/\u009Fa", "", kBadCharacter},
      {"https://x.invalid/\x7F" "a", "", kBadCharacter},
      {std::string("https://x.invalid/\0a", 20), "", kBadCharacter},
      {"https://x.invalid/\xFF", "", kBadCharacter},
  };
  for (const auto& c : cases) {
    auto accepted = accepted_external_url(c.url);
    // A null error marks a link that must be accepted.
    if (c.error == nullptr) {
      // Stops the test on a refusal, because the next line reads the accepted value.
      ASSERT_TRUE(accepted) << c.url << ": " << accepted.error();
      EXPECT_EQ(*accepted, c.accepted);
    } else {
      ASSERT_FALSE(accepted) << c.url;
      EXPECT_EQ(accepted.error(), c.error) << c.url;
    }
  }
}

}  // namespace
}  // namespace morvane::app
