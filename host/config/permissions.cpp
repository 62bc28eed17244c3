/*
 * Builds the table of platform commands the interface may call and answers whether a given caller
 * may use one. The constructor expands the plugin sets below into `allowed_`, and `allows` reads
 * it afterwards together with `denied_`; nothing here changes either map once construction is
 * done. A command without an entry is refused, so a new command has to be added to a set before it
 * can be called.
 */
#include "config/permissions.h"

#include <algorithm>
#include <utility>

namespace morvane::config {

namespace {

// The default sets of the core plugins, in the order the core group lists
// them.
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> kDefaultSets = {
    {"path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"window",
     {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
      "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
      "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
      "is_enabled", "title", "current_monitor", "primary_monitor", "monitor_from_point",
      "available_monitors", "cursor_position", "theme", "is_always_on_top", "activity_name",
      "scene_identifier", "internal_toggle_maximize"}},
    {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"app",
     {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
      "remove_listener", "supports_multiple_windows"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"resources", {"close"}},
    {"menu",
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
      "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text",
      "is_enabled", "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"}},
};

// Label patterns are exact: "main" has no wildcard.
bool matches(const std::vector<std::string>& patterns, const std::string& label) {
  // An empty pattern list matches no label, so a grant without webviews depends on the window
  // label alone.
  return std::find(patterns.begin(), patterns.end(), label) != patterns.end();
}

}  // namespace

CommandPermissions::CommandPermissions() {
  for (const auto& [plugin, commands] : kDefaultSets) {
    for (std::string_view command : commands) {
      // Keys take the form plugin, dot, command, such as "path.join". Assigning replaces what is
      // there, so a name repeated in a set would still end with one grant.
      allowed_[std::string(plugin) + "." + std::string(command)] = {Grant{true, {"main"}, {}}};
    }
  }
}

bool CommandPermissions::allows(std::string_view command, const shell::Caller& caller) const {
  // A denial is looked up first and so outweighs a grant.
  if (denied_.find(command) != denied_.end()) return false;
  auto entry = allowed_.find(command);
  if (entry == allowed_.end()) return false;
  // One matching grant is enough. Its `local` must equal the caller's, so these grants refuse
  // content that is not local even in "main".
  return std::any_of(entry->second.begin(), entry->second.end(), [&](const Grant& grant) {
    return grant.local == caller.local_content &&
           (matches(grant.windows, caller.window_label) ||
            matches(grant.webviews, caller.webview_label));
  });
}

}  // namespace morvane::config
