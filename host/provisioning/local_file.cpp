/*
 * Reads a file in 64 KiB pieces and stops as soon as the total would pass the cap, so the returned
 * string never exceeds it.
 */
#include "provisioning/local_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvane::provisioning {

Result<std::string> read_capped_file(const std::filesystem::path& path, std::size_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_error(std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // close can overwrite errno, so the cause of the failed read is kept first.
      const int error = errno;
      ::close(fd);
      return make_error(std::strerror(error));
    }
    if (count == 0) break;
    // Checked before the append: with a cap of 10, ten bytes pass and eleven fail.
    if (bytes.size() + static_cast<std::size_t>(count) > max_bytes) {
      ::close(fd);
      return make_error("arquivo maior que " + std::to_string(max_bytes) + " bytes");
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

}  // namespace morvane::provisioning
