/*
 * Hashes a file through OpenSSL in 64 KiB pieces, so memory use does not grow with the file, and
 * compares digests written as hex. sha256_file produces lower case and same_digest ignores case,
 * so an expected digest in upper case still matches.
 */
#include "provisioning/sha256_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace morvane::provisioning {

namespace {

constexpr std::size_t kChunkBytes = 65536;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Result<std::string> sha256_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return make_error("Falha ao abrir arquivo para SHA256 '" + path.string() +
                      "': " + std::strerror(errno));
  }
  // From here on each return closes the descriptor; a failed open has already returned with
  // nothing to close.
  FileCloser closer{fd};
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return make_error("Falha ao ler arquivo para SHA256 '" + path.string() +
                      "': SHA-256 indisponivel");
  }
  std::vector<unsigned char> buffer(kChunkBytes);
  while (true) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0) {
      // A signal interrupted the read before any data arrived, so it is tried again.
      if (errno == EINTR) continue;
      return make_error("Falha ao ler arquivo para SHA256 '" + path.string() +
                        "': " + std::strerror(errno));
    }
    // Zero means end of file. A short read does not, and only the bytes received are hashed.
    if (count == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: 0xAF becomes "af", and 32 digest bytes give 64 characters.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

bool same_digest(std::string_view expected, std::string_view computed) {
  // Equal lengths let the loop index both texts. Blanks are not trimmed here.
  if (expected.size() != computed.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (lower_ascii(expected[i]) != lower_ascii(computed[i])) return false;
  }
  return true;
}

}  // namespace morvane::provisioning
