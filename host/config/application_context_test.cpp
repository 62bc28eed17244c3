/*
 * Pins the constants that the context is built from, their way into the shell's configuration, and
 * the rules of the version parser. A deliberate change to the version, the window or the permitted
 * commands has to be made here too.
 */
#include "config/application_context.h"

#include <gtest/gtest.h>

#include "config/window_icon.h"

namespace morvane::config {
namespace {

TEST(ApplicationContext, HoldsTheIdentityWindowAndIcon) {
  // An empty file table will do, since no asset is read.
  const ApplicationContext context = build_application_context({});
  EXPECT_EQ(context.package.name, "Morvane");
  EXPECT_EQ(context.package.version_text, "1.0.3-beta.15");
  EXPECT_EQ(context.package.version.major, 1u);
  EXPECT_EQ(context.package.version.minor, 0u);
  EXPECT_EQ(context.package.version.patch, 3u);
  EXPECT_EQ(context.package.version.pre_release, "beta.15");
  EXPECT_EQ(context.package.version.build, "");
  EXPECT_EQ(context.package.identifier, "com.morvane.desktop");
  EXPECT_EQ(context.package.description, "Morvane desktop app");
  EXPECT_EQ(context.package.package_name, "morvane");

  EXPECT_EQ(context.window.label, "main");
  EXPECT_EQ(context.window.title, "Morvane");
  EXPECT_EQ(context.window.width, 1100);
  EXPECT_EQ(context.window.height, 720);
  EXPECT_EQ(context.window.min_width, 800);
  EXPECT_EQ(context.window.min_height, 600);
  EXPECT_TRUE(context.window.resizable);
  EXPECT_TRUE(context.window.centered);

  EXPECT_EQ(context.window.icon_size, 32);
  // 32 × 32 pixels with four bytes each make 4096.
  EXPECT_EQ(context.window.icon_rgba.size(), 4096u);
  EXPECT_EQ(context.build.start_url, "morvane://localhost/");
  EXPECT_EQ(context.build.trusted_origins, std::vector<std::string>{"morvane://localhost"});
  EXPECT_EQ(context.permissions->allowed().size(), 92u);
}

TEST(ApplicationContext, TheShellGetsTheWindowAndTheVersion) {
  // The context is a temporary that is gone after this line, so the checks below also show that
  // the configuration keeps its own values.
  const auto config = shell_config(build_application_context({}), "/tmp/webview");
  EXPECT_EQ(config.window.title, "Morvane");
  EXPECT_EQ(config.window.icon_size, 32);
  EXPECT_EQ(config.window.icon_rgba.size(), 4096u);
  EXPECT_EQ(config.app_version, "1.0.3-beta.15");
  EXPECT_EQ(config.website_data_dir, "/tmp/webview");
}

TEST(SemanticVersion, ParsesItsParts) {
  // Refused in turn: a missing patch number, a part that is no number, a leading zero, and a
  // hyphen with nothing after it.
  EXPECT_FALSE(parse_semantic_version("1.0").has_value());
  EXPECT_FALSE(parse_semantic_version("1.0.x").has_value());
  EXPECT_FALSE(parse_semantic_version("01.0.0").has_value());
  EXPECT_FALSE(parse_semantic_version("1.0.0-").has_value());
  // The pre-release runs from the hyphen to the plus sign and the build part follows it; 10 shows
  // that a number may have several digits.
  const auto full = parse_semantic_version("2.10.0-rc.1+build.5");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->minor, 10u);
  EXPECT_EQ(full->pre_release, "rc.1");
  EXPECT_EQ(full->build, "build.5");
}

}  // namespace
}  // namespace morvane::config
