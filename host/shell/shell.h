// Our desktop shell: one window with a webview over the embedded interface,
// a bridge for named commands and native events, and the application's
// life cycle. This header is free of GUI types; the implementation behind
// it is the only code of the host that speaks to the toolkit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"
#include "shell/app_handle.h"
#include "shell/bytes.h"
#include "shell/reply.h"

namespace morvane::shell {

struct AssetResponse {
  Bytes body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Answers the webview's requests for the application's own origin.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // `raw_path` is the request's path as the webview gives it: percent
  // escapes intact, without query or fragment.
  virtual AssetResponse serve(std::string_view raw_path) const = 0;
};

// Where a platform command comes from, for the permission check.
struct Caller {
  std::string window_label;
  std::string webview_label;
  bool local_content = false;
};

class PermissionTable {
 public:
  virtual ~PermissionTable() = default;
  virtual bool allows(std::string_view command, const Caller& caller) const = 0;
};

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool centered = true;
  // Straight RGBA, rows top to bottom; empty for none.
  std::vector<std::uint8_t> icon_rgba;
  int icon_size = 0;
};

struct ShellConfig {
  WindowSettings window;
  std::string start_url;
  // Origins whose pages count as the application's own content.
  std::vector<std::string> trusted_origins;
  std::shared_ptr<const AssetSource> assets;
  std::shared_ptr<const PermissionTable> permissions;
  std::string app_version;
  std::filesystem::path website_data_dir;
  // Test hosts only: WebKit's own stand-ins for a microphone and a camera.
  bool mock_capture_devices = false;
};

// One call of an application command, as the command handler receives it.
struct Invocation {
  std::string command;
  Json args;
  AppHandle app;
  Reply reply;
};

// Returns whether it handled the call; an unhandled call is rejected with
// "Command {} not found".
using CommandHandler = std::function<bool(Invocation&)>;
using SetupStep = std::function<Status(AppHandle&)>;

enum class WindowEvent {
  CloseRequested,
  Destroyed,
  Resized,
  Moved,
  Focused,
  ScaleFactorChanged,
  ThemeChanged,
  DragDrop,
  // The page's web process died and the page was loaded again.
  PageReloaded,
};

struct Window {
  std::string label;
  AppHandle app;
};

using WindowEventHandler = std::function<void(const Window&, WindowEvent)>;

enum class RunEvent { Ready, ExitRequested, Exit };

using RunEventHandler = std::function<void(const AppHandle&, RunEvent)>;

// The desktop's clipboard, read in process. Main thread only: a read runs
// the event loop until the clipboard's owner answers, which is also how
// our own page answers when it owns the clipboard.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The bytes of its text as the owner hands them over, which need not be
  // UTF-8; empty when it holds no text; nothing when it offers text but
  // does not hand it over.
  virtual std::optional<std::string> text() = 0;
};

// The clipboard of the display that the application runs on.
std::shared_ptr<Clipboard> desktop_clipboard();

class App {
 public:
  virtual ~App() = default;
  // Opens the window, runs the event loop until the application ends, and
  // returns the process's exit code.
  virtual int run(RunEventHandler on_run_event) = 0;
};

class Builder {
 public:
  Builder();

  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    states_->manage(std::move(value));
    return *this;
  }

  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupStep step);
  Builder& on_window_event(WindowEventHandler handler);

  // Fails when the toolkit cannot start (no display).
  Result<std::unique_ptr<App>> build(ShellConfig config);

 private:
  std::shared_ptr<StateRegistry> states_;
  CommandHandler command_handler_;
  SetupStep setup_;
  WindowEventHandler window_handler_;
};

}  // namespace morvane::shell
