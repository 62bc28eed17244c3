/*
 * Derives the data folders from XDG_DATA_HOME or HOME, read through Environment so that an overlay
 * value wins, and the resource folder from the /proc/self/exe link.
 */
#include "platform/folders.h"

#include <system_error>

#include "platform/environment.h"

namespace morvane::platform {

namespace {

Result<std::filesystem::path> xdg_data_home() {
  // An empty or relative value is passed over: XDG_DATA_HOME=data with HOME=/home/u gives
  // /home/u/.local/share.
  if (auto xdg = Environment::get("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    return std::filesystem::path(*xdg);
  }
  auto home = Environment::get("HOME");
  if (!home || home->empty()) return make_error("a variavel HOME nao esta definida");
  return std::filesystem::path(*home) / ".local" / "share";
}

}  // namespace

Result<std::filesystem::path> roaming_data_root() { return xdg_data_home(); }

Result<std::filesystem::path> local_data_root() { return xdg_data_home(); }

Result<std::filesystem::path> resource_dir() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return make_error(error.message());
  return executable.parent_path();
}

}  // namespace morvane::platform
