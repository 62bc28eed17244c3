/*
 * Pins the permission table down from two sides: its exact contents and the answers it gives. The
 * first test counts entries in all and per plugin, so adding or dropping a default command has to
 * be matched here; the second asks `allows` about commands, labels and content.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

namespace morvane::config {
namespace {

const shell::Caller kMain{"main", "main", true};

TEST(CommandPermissions, TheResolvedTableHasTheCoreDefaultSetsOnly) {
  CommandPermissions table;
  EXPECT_EQ(table.allowed().size(), 92u);
  EXPECT_TRUE(table.denied().empty());
  EXPECT_FALSE(table.app_commands_checked());
  std::map<std::string, int> per_plugin;
  for (const auto& [command, grants] : table.allowed()) {
    // Stops the test before `grants[0]` is read from an empty list.
    ASSERT_EQ(grants.size(), 1u) << command;
    EXPECT_TRUE(grants[0].local);
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].webviews.empty());
    ++per_plugin[command.substr(0, command.find('.'))];
  }
  // These nine counts add up to the 92 entries expected above.
  const std::map<std::string, int> expected = {{"app", 8},   {"event", 4},     {"image", 5},
                                               {"menu", 22}, {"path", 8},      {"resources", 1},
                                               {"tray", 12}, {"webview", 4},   {"window", 28}};
  EXPECT_EQ(per_plugin, expected);
}

TEST(CommandPermissions, ChecksCommandWindowAndContent) {
  CommandPermissions table;
  struct Case {
    const char* command;
    shell::Caller caller;
    bool allowed;
  };
  // The last four rows use a permitted command, so the caller alone decides: "main2" and "mainx"
  // show that a prefix is no match, and window "other" fails though its webview is "main".
  const Case cases[] = {
      {"event.listen", kMain, true},
      {"event.unlisten", kMain, true},
      {"app.version", kMain, true},
      {"window.internal_toggle_maximize", kMain, true},
      {"window.set_title", kMain, false},
      {"window.close", kMain, false},
      {"webview.create_webview", kMain, false},
      {"app.set_app_theme", kMain, false},
      {"log.log", kMain, false},
      {"start_backend", kMain, false},
      {"event.listen", {"main2", "main2", true}, false},
      {"event.listen", {"mainx", "other", true}, false},
      {"event.listen", {"other", "main", true}, false},
      {"event.listen", {"main", "main", false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.allows(c.command, c.caller), c.allowed)
        << c.command << " from " << c.caller.window_label;
  }
}

}  // namespace
}  // namespace morvane::config
