/*
 * Opens the record once for appending and writes each entry as one JSON line, doing nothing when
 * no path was given.
 */
#include "record.h"

#include <fcntl.h>
#include <unistd.h>

namespace standin {

Recorder::Recorder(const char* path) {
  if (path != nullptr && *path != '\0') fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

Recorder::~Recorder() {
  if (fd_ >= 0) ::close(fd_);
}

void Recorder::write(const std::string& kind, nlohmann::json fields) {
  if (fd_ < 0) return;
  fields["kind"] = kind;
  // Filled in only when absent, so a caller can name another process.
  if (!fields.contains("pid")) fields["pid"] = ::getpid();
  const std::string line =
      fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(mutex_);
  // One call may accept only part of the line, so the loop continues from there. The lock keeps
  // lines of different threads from mixing.
  for (std::size_t written = 0; written < line.size();) {
    const ssize_t count = ::write(fd_, line.data() + written, line.size() - written);
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace standin
