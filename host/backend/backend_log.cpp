/*
 * Opens the log for appending and writes entries to it. A failure to open yields a null pointer,
 * which append_backend_log accepts as "no log", so callers need no check of their own.
 */
#include "backend/backend_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace morvane::backend {

void BackendLog::append(std::string_view tag, std::string_view message) {
  std::string line;
  // The 4 covers "[", "] " and the newline: tag "host" with message "up" takes 4 + 2 + 4 = 10
  // bytes.
  line.reserve(tag.size() + message.size() + 4);
  line.append("[").append(tag).append("] ").append(message).append("\n");
  auto guard = lock_.lock();
  if (guard.poisoned()) return;
  // write may take only part of the line, so each round continues at the offset reached; an
  // interrupted call wrote nothing and is repeated from the same offset.
  for (std::size_t written = 0; written < line.size();) {
    const ssize_t count = ::write(file_.get(), line.data() + written, line.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

SharedBackendLog open_backend_log(const Result<std::filesystem::path>& data_dir) {
  if (!data_dir) return nullptr;
  const auto folder = *data_dir / "logs";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return nullptr;
  auto path = folder / "backend.log";
  platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!file) return nullptr;
  return std::make_shared<BackendLog>(std::move(path), std::move(file));
}

void append_backend_log(const SharedBackendLog& log, std::string_view tag, std::string_view message) {
  if (log) log->append(tag, message);
}

}  // namespace morvane::backend
