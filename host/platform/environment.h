// The host's view of its environment: the process's variables with an
// in-process overlay on top. The overlay carries values that the host adds
// at run time (a download credential) to provisioning and to the backend
// child, without setenv, which is unsafe beside running threads, and
// without handing them to every other program that the host starts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::platform {

class Environment {
 public:
  // The overlay's value when it has one, else the process's.
  static std::optional<std::string> get(std::string_view name);
  static void set_overlay(const std::string& name, const std::string& value);
  static std::map<std::string, std::string> overlay();
  // Every variable as a child would inherit it: the process's, then the
  // overlay's on top.
  static std::map<std::string, std::string> snapshot();
  // For tests: forget the overlay.
  static void clear_overlay();
};

}  // namespace morvane::platform
