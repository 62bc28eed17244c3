/*
 * Looks names up in a mutex-guarded overlay map before the process's own variables, and merges the
 * two into one map on request. Writes go to the overlay alone, so environ is left as it was. The
 * lock covers just the access to the overlay, and callers receive copies that later changes do not
 * touch.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <mutex>

extern char** environ;

namespace morvane::platform {

namespace {

std::mutex overlay_mutex;
std::map<std::string, std::string, std::less<>> overlay_values;

}  // namespace

std::optional<std::string> Environment::get(std::string_view name) {
  {
    std::lock_guard lock(overlay_mutex);
    if (auto it = overlay_values.find(name); it != overlay_values.end()) return it->second;
  }
  // getenv needs a terminated string, which a string_view does not promise.
  const std::string key(name);
  if (const char* value = std::getenv(key.c_str())) return std::string(value);
  return std::nullopt;
}

void Environment::set_overlay(const std::string& name, const std::string& value) {
  std::lock_guard lock(overlay_mutex);
  overlay_values[name] = value;
}

std::map<std::string, std::string> Environment::overlay() {
  std::lock_guard lock(overlay_mutex);
  return {overlay_values.begin(), overlay_values.end()};
}

std::map<std::string, std::string> Environment::snapshot() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    const auto equals = text.find('=');
    // The first '=' splits the entry: "A=b=c" gives A and "b=c", while "=x" or "x" is skipped.
    if (equals == std::string_view::npos || equals == 0) continue;
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  // Assignment replaces a value already there, as emplace would not.
  for (const auto& [name, value] : overlay()) variables[name] = value;
  return variables;
}

void Environment::clear_overlay() {
  std::lock_guard lock(overlay_mutex);
  overlay_values.clear();
}

}  // namespace morvane::platform
