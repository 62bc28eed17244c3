/*
 * Holds the registry's locked map operations and the exit used for programming errors. Both a
 * duplicate registration and a missing state end in fatal, so callers have no error to handle.
 */
#include "shell/app_handle.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace morvane::shell {

void StateRegistry::insert(std::type_index type, const char* name, std::shared_ptr<void> value) {
  std::lock_guard lock(mutex_);
  if (!values_.emplace(type, std::move(value)).second) {
    fatal(std::string("state for type '") + name + "' is already being managed");
  }
}

void* StateRegistry::lookup(std::type_index type) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(type);
  // The pointer outlives the lock; it stays valid because the registry keeps its shared_ptr and
  // never removes an entry.
  return it == values_.end() ? nullptr : it->second.get();
}

void AppHandle::missing_state(const char* type_name) {
  fatal(std::string("state for type '") + type_name + "' is not managed");
}

void fatal(std::string_view message) {
  std::fprintf(stderr, "morvane: fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  // _Exit need not flush streams.
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace morvane::shell
