/*
 * Unpacks a ZIP archive entry by entry, in index order, working from an open descriptor of the
 * destination instead of from whole paths. extract_zip_archive turns each stored name into path
 * components, skips the names that are refused, and passes files to write_entry, which has
 * open_folders walk to the parent folder. The first fault ends the run with a message, and
 * whatever earlier entries wrote stays on disk.
 */
#include "provisioning/archive_extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "provisioning/install_checks.h"
#include "provisioning/safe_paths.h"
#include "provisioning/text.h"

namespace morvane::provisioning {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyChunkBytes = 65536;

// zip_discard frees the archive without writing anything back to it, which is all that a read-only
// archive needs.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

// Sole owner of one file descriptor, with -1 standing for none. Moving out leaves -1 behind, so a
// descriptor is closed once.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  // Swapping hands the old descriptor to the expiring right-hand side, which closes it. In
  // open_folders this happens after openat has already used the old folder to reach the next one.
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};


// Opens (creating where missing) each folder of `parts` below `root`,
// refusing symbolic links; errno tells why it failed.
Descriptor open_folders(int root, const std::vector<std::string>& parts, std::size_t count) {
  // A duplicate is walked so that the caller's root stays open for the next entry. With a count of
  // 0 the duplicate itself is the result.
  Descriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; i < count && current.ok(); ++i) {
    const char* name = parts[i].c_str();
    // EEXIST only says that the name is taken. Whether a real folder holds it is settled by the
    // openat below, which fails on a regular file or a link.
    if (::mkdirat(current.get(), name, 0755) != 0 && errno != EEXIST) return Descriptor();
    // O_NOFOLLOW guards only the last component of a path, so the walk opens one name at a time,
    // each relative to the folder just opened.
    current = Descriptor(
        ::openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return current;
}

// Builds the path shown in messages; the files themselves are reached through descriptors.
fs::path join(const fs::path& root, const std::vector<std::string>& parts, std::size_t count) {
  fs::path path = root;
  for (std::size_t i = 0; i < count; ++i) path /= parts[i];
  return path;
}

// Needs at least one component, since the last one is the file name and size() - 1 would wrap on
// an empty list. The caller sends empty lists down the folder branch.
Status write_entry(zip_file_t* entry, int root, const fs::path& destination,
                   const std::vector<std::string>& parts) {
  const fs::path target = join(destination, parts, parts.size());
  const fs::path parent = join(destination, parts, parts.size() - 1);
  Descriptor folder = open_folders(root, parts, parts.size() - 1);
  if (!folder.ok()) {
    return make_error("Falha ao criar pasta de arquivo extraido " + quoted_path(parent) + ": " +
                      std::strerror(errno));
  }
  const bool executable = is_backend_executable_name(parts.back());
  // O_TRUNC lets a repeated name replace the earlier content, so the last entry wins. O_NOFOLLOW
  // makes the open fail when the name is a symbolic link, even a dangling one.
  Descriptor file(::openat(folder.get(), parts.back().c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file.ok()) {
    return make_error("Falha ao criar arquivo extraido " + quoted_path(target) + ": " +
                      std::strerror(errno));
  }
  std::vector<char> buffer(kCopyChunkBytes);
  while (true) {
    const zip_int64_t count = zip_fread(entry, buffer.data(), buffer.size());
    // A checksum mismatch also arrives here, once the data has been read, so the bytes written
    // before it are already in the file.
    if (count < 0) {
      return make_error("Falha ao extrair arquivo " + quoted_path(target) +
                        " do runtime: " + zip_file_strerror(entry));
    }
    if (count == 0) break;
    // write may accept less than it was offered: if 40000 of 65536 bytes go out, the next round
    // starts at 40000 with 25536 left. An interrupted call is simply repeated.
    for (zip_int64_t done = 0; done < count;) {
      const ssize_t n = ::write(file.get(), buffer.data() + done, static_cast<std::size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        return make_error("Falha ao extrair arquivo " + quoted_path(target) +
                          " do runtime: " + std::strerror(errno));
      }
      done += n;
    }
  }
  if (executable) {
    struct stat info {};
    // Keeps the permission bits the file has and adds the owner's execute bit, as in 0644 to 0744.
    // The 0777 mask drops set-user-ID, set-group-ID and sticky bits.
    if (::fstat(file.get(), &info) == 0) ::fchmod(file.get(), (info.st_mode & 0777) | S_IXUSR);
  }
  return Status::success();
}

}  // namespace

Status extract_zip_archive(const fs::path& archive_path, const fs::path& destination) {
  const int fd = ::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return make_error("Falha ao abrir zip de runtime " + quoted_path(archive_path) + ": " +
                      std::strerror(errno));
  }
  int code = 0;
  // On success the archive takes over fd, so it is closed by hand only in the failure branch.
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_fdopen(fd, ZIP_RDONLY, &code));
  if (!archive) {
    ::close(fd);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text is copied into a string before zip_error_fini releases the error it belongs to.
    std::string cause = zip_error_strerror(&error);
    zip_error_fini(&error);
    return make_error("Falha ao ler zip de runtime " + quoted_path(archive_path) + ": " + cause);
  }
  Descriptor root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // The entry is opened before its name is judged, so one that cannot be opened fails the run
    // even if its name would have been skipped.
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) {
      return make_error("Falha ao acessar entrada " + std::to_string(i) +
                        " do zip runtime: " + zip_strerror(archive.get()));
    }
    const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    if (raw_name == nullptr) continue;
    const std::string_view name(raw_name);
    const std::optional<std::vector<std::string>> parts = archive_entry_components(name);
    if (!parts) continue;
    const bool folder_entry = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (!root.ok()) {
      return make_error("Falha ao criar diretorio extraido " + quoted_path(destination) + ": " +
                        std::strerror(errno));
    }
    // An empty component list leaves no file name to write, so it is handled as a folder:
    // open_folders with count 0 only duplicates the root.
    if (folder_entry || parts->empty()) {
      if (!open_folders(root.get(), *parts, parts->size()).ok()) {
        return make_error("Falha ao criar diretorio extraido " +
                          quoted_path(join(destination, *parts, parts->size())) + ": " +
                          std::strerror(errno));
      }
      continue;
    }
    Status written = write_entry(entry.get(), root.get(), destination, *parts);
    if (!written) return written;
  }
  return Status::success();
}

}  // namespace morvane::provisioning
