/*
 * Compares whole policy strings, so order, spacing and separators are all fixed here, not just the
 * sources present; a change to a directive has to be made in both places.
 */
#include "config/security_policy.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/distribution.h"

namespace morvane::config {
namespace {

TEST(SecurityPolicy, IsTenDirectivesInOrderOnOneLine) {
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob: asset: http://asset.localhost; "
            "media-src 'self' blob: data: http://127.0.0.1:* http://localhost:* http://[::1]:*; "
            "connect-src 'self' http://127.0.0.1:* http://localhost:* http://[::1]:* " +
                std::string(kGeminiApiOrigin) + " https://" + std::string(kDistributionHost) +
                "; font-src 'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
}

TEST(SecurityPolicy, ScriptSourcesGoAfterSelfInScriptSrcOnly) {
  const std::string policy = content_security_policy();
  const std::vector<std::string_view> sources = {"'sha256-A'", "'sha256-B'"};
  const std::string served = policy_with_script_sources(policy, sources);
  std::string expected = policy;
  // 17 is the length of "script-src 'self'": 10 for the name, 1 for the blank and 6 for the quoted
  // word.
  expected.replace(expected.find("script-src 'self'"), 17, "script-src 'self' 'sha256-A' 'sha256-B'");
  EXPECT_EQ(served, expected);
  // The ";" directly after the last source shows that nothing was appended to this directive.
  EXPECT_NE(served.find("style-src 'self' 'unsafe-inline';"), std::string::npos);
  // With no sources, parsing and joining must give back the same text.
  EXPECT_EQ(policy_with_script_sources(policy, {}), policy);
}

}  // namespace
}  // namespace morvane::config
