#include "platform/guard_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process_guard.h"
#include "platform/unique_fd.h"

__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        "morvane_guard_image:\n"
        ".incbin \"" MORVANE_GUARD_IMAGE "\"\n"
        "morvane_guard_image_end:\n"
        ".popsection\n");

extern "C" const char morvane_guard_image[];
extern "C" const char morvane_guard_image_end[];

// Kernels since 6.3 may refuse to run a file in memory made without it;
// older ones refuse the flag itself.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace morvane::platform {

namespace {

Result<UniqueFd> make_guard_image() {
  constexpr unsigned kFlags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  UniqueFd file(::memfd_create(process_guard::kName, kFlags | MFD_EXEC));
  if (!file && errno == EINVAL) file.reset(::memfd_create(process_guard::kName, kFlags));
  if (!file) return make_error(std::strerror(errno));
  for (const char* at = morvane_guard_image; at < morvane_guard_image_end;) {
    const ssize_t written = ::write(file.get(), at, static_cast<std::size_t>(morvane_guard_image_end - at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return make_error(std::strerror(errno));
    at += written;
  }
  if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0) {
    return make_error(std::strerror(errno));
  }
  return file;
}

}  // namespace

Result<int> guard_image() {
  // Never destroyed: a child may be started while the host exits.
  static const auto* const image = new Result<UniqueFd>(make_guard_image());
  if (!*image) return make_error(image->error());
  return (*image)->get();
}

}  // namespace morvane::platform
