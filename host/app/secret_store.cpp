/*
 * Keeps each secret as one sealed file, named after its key, in a folder of the store's own. A key
 * is checked before it becomes a path, the protector seals and opens the bytes, and a store
 * replaces the file whole by a rename. Failures come back as fixed texts, with the cause added
 * where there is one. Nothing here takes a lock, so the order of commands on the same key is up to
 * the caller.
 */
#include "app/secret_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace morvane::app {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxKeyLength = 64;
// Sizes held by a 32-bit length, as the store has always allowed.
constexpr std::uint64_t kSizeLimit = std::uint64_t{1} << 32;

std::string system_error(int code) { return std::strerror(code); }

// The key becomes a file name, so a slash must not get through. Dots may, because the added suffix
// turns ".." into the plain name "...bin".
bool valid_key(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (char c : key) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

// The store's folder is the user's alone.
Status ensure_private_folder(const fs::path& folder) {
  std::error_code error;
  // Only the parents are made here. The last folder is left to mkdir, which sets its mode as it
  // creates it.
  fs::create_directories(folder.parent_path(), error);
  if (error) return make_error(error.message());
  if (::mkdir(folder.c_str(), 0700) == 0) return Status::success();
  // Saved at once, since the directory test below may change errno.
  const int code = errno;
  // A folder that is already there is the normal case after the first use; a file of that name is
  // an error.
  if (code == EEXIST && fs::is_directory(folder, error)) return Status::success();
  return make_error(system_error(code));
}

// Owns one descriptor and cannot be copied, so the descriptor is closed once.
class File {
 public:
  explicit File(int descriptor) : descriptor_(descriptor) {}
  ~File() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  int get() const { return descriptor_; }
  // Closes now, since a close can report a failed write.
  int close() {
    const int result = ::close(descriptor_);
    // Cleared even when the close failed, or the destructor would close the number again when it
    // may already belong to another file.
    descriptor_ = -1;
    return result;
  }

 private:
  int descriptor_;
};

// too_large is kept apart from the error result, so that the caller can word it differently.
struct FileContent {
  std::string bytes;
  bool too_large = false;
};

// The whole file, or the system's error text. The size is checked before
// anything is read, so that an oversized file is never loaded.
Result<FileContent> read_file(const fs::path& path) {
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return make_error(system_error(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return make_error(system_error(errno));
  if (static_cast<std::uint64_t>(info.st_size) >= kSizeLimit) return FileContent{{}, true};
  FileContent content;
  content.bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (true) {
    // The size from fstat is only a first guess, so a full buffer grows and another read looks for
    // the end. A 100 byte file is read in one go, the buffer grows to 4196, the next read gives 0,
    // and the buffer is cut back to 100.
    if (filled == content.bytes.size()) content.bytes.resize(filled + 4096);
    const ssize_t count = ::read(file.get(), content.bytes.data() + filled, content.bytes.size() - filled);
    // A signal interrupted the call before anything was read, so it is simply repeated.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return make_error(system_error(errno));
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  content.bytes.resize(filled);
  return content;
}

Status write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return make_error(system_error(errno));
    // A write may take fewer bytes than offered; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return Status::success();
}

// Writes a file beside `path` and renames it over `path`, so that `path`
// holds either its old bytes or all the new ones. The file is made with
// mode 0600.
Status replace_file(const fs::path& path, std::string_view bytes) {
  // mkostemp fills in the X characters in place, so this string then names the real file. Being in
  // the same folder keeps the rename within one file system.
  std::string temporary = path.string() + ".XXXXXX";
  File file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) return make_error(system_error(errno));
  Status written = write_all(file.get(), bytes);
  // The bytes must reach the disk before the rename, or a crash could leave the new name on
  // incomplete data.
  if (written && ::fsync(file.get()) != 0) written = make_error(system_error(errno));
  // Closes even after a failed write, but the first error is the one kept.
  if (file.close() != 0 && written) written = make_error(system_error(errno));
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = make_error(system_error(errno));
  }
  // Covers a failed rename too, so no temporary file is left beside the secret.
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

// Also creates the folder, so even reading or deleting an absent secret leaves it in place.
Result<fs::path> secure_secret_path(const SecretStore& store, std::string_view key) {
  if (!valid_key(key)) return make_error("Identificador de segredo invalido.");
  auto data_dir = store.data_dir();
  if (!data_dir) return make_error("Falha ao localizar dados protegidos: " + data_dir.error());
  const fs::path folder = *data_dir / "secure-storage";
  if (Status ready = ensure_private_folder(folder); !ready) {
    return make_error("Falha ao preparar dados protegidos: " + ready.error());
  }
  return folder / (std::string(key) + ".bin");
}

Result<std::optional<std::string>> secure_read_secret(const SecretStore& store, std::string_view key) {
  auto path = secure_secret_path(store, key);
  if (!path) return std::move(path).take_error();
  std::error_code error;
  // No file under that name means no secret, which is an empty optional and not an error.
  if (!fs::is_regular_file(*path, error)) return std::optional<std::string>();
  auto content = read_file(*path);
  if (!content) return make_error("Falha ao ler segredo protegido: " + content.error());
  if (content->too_large) return make_error("Segredo protegido invalido.");
  auto plain = store.protector->unprotect(content->bytes);
  if (!plain) return make_error("Falha ao abrir segredo protegido no Windows: " + plain.error());
  // The value goes out as a JSON string, which has to be UTF-8.
  if (!text::is_utf8(*plain)) return make_error("Segredo protegido possui formato invalido.");
  return std::optional<std::string>(std::move(*plain));
}

Status secure_store_secret(const SecretStore& store, std::string_view key, std::string_view value) {
  if (value.size() >= kSizeLimit) return make_error("Segredo grande demais.");
  // Before the keyring is asked anything.
  if (!valid_key(key)) return make_error("Identificador de segredo invalido.");
  // Sealed before the file is touched, so when the protector fails the old secret stays as it was.
  auto sealed = store.protector->protect(value);
  if (!sealed) return make_error("Falha ao proteger segredo no Windows: " + sealed.error());
  auto path = secure_secret_path(store, key);
  if (!path) return std::move(path).take_error();
  if (Status written = replace_file(*path, *sealed); !written) {
    return make_error("Falha ao salvar segredo protegido: " + written.error());
  }
  return Status::success();
}

// Deleting an absent secret succeeds, so a repeated delete gives the same answer as the first.
Status secure_delete_secret(const SecretStore& store, std::string_view key) {
  auto path = secure_secret_path(store, key);
  if (!path) return std::move(path).take_error();
  // unlink, never a removal that would take an empty folder of that name.
  if (::unlink(path->c_str()) == 0 || errno == ENOENT) return Status::success();
  return make_error("Falha ao remover segredo protegido: " + system_error(errno));
}

}  // namespace morvane::app
