/*
 * Copies runtime trees, finds the backend executable in them and checks that required files are
 * there. Copying and searching share one sorted listing, so their order does not depend on the
 * file system. Both look at an entry's own type before its target's, which keeps them from
 * descending through links to folders. The file check instead follows links and gives one of three
 * states, which the runtime check turns into a message for the first file that fails.
 */
#include "provisioning/install_checks.h"

#include <algorithm>
#include <system_error>

#include "provisioning/runtime_target.h"
#include "provisioning/safe_paths.h"
#include "provisioning/text.h"
#include "text/utf8.h"

namespace morvane::provisioning {

namespace fs = std::filesystem;

namespace {


// The folder's entries sorted by name, or the listing's error.
std::optional<std::vector<fs::directory_entry>> sorted_listing(const fs::path& folder,
                                                               std::error_code& error) {
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<fs::directory_entry> entries;
  // Failing to open the folder is an error for the caller, while a failure partway ends the
  // listing with the entries read so far.
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    entries.push_back(*it);
  }
  error.clear();
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is lowered, so the prefix must already be in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower_ascii(text[i]) != prefix[i]) return false;
  }
  return true;
}

std::string extension_lowered(std::string_view name) {
  std::string extension = fs::path(name).extension().string();
  for (char& c : extension) c = lower_ascii(c);
  return extension;
}

}  // namespace

FileState required_file_state(const fs::path& path, std::string& cause) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) {
    // The library may describe a missing file with an error code or just with the status; the
    // caller gets a text either way.
    cause = error ? error.message() : std::make_error_code(std::errc::no_such_file_or_directory).message();
    return FileState::missing;
  }
  // The size is asked only of a regular file. A failed size query returns a nonzero value, so the
  // error is tested after it.
  if (!fs::is_regular_file(status) || fs::file_size(path, error) == 0 || error) {
    return FileState::empty_or_invalid;
  }
  return FileState::present;
}

// Calls itself for each subfolder and stops at the first failure, leaving in place what was
// already copied.
Status copy_directory_tree(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) {
    return make_error("Falha ao criar diretorio de destino " + quoted_path(destination) +
                      " para runtime: " + error.message());
  }
  const auto entries = sorted_listing(source, error);
  if (!entries) {
    return make_error("Falha ao listar diretorio de runtime " + quoted_path(source) +
                      " para copia: " + error.message());
  }
  for (const fs::directory_entry& entry : *entries) {
    // The entry's own type, without following a link, decides whether to descend; this also
    // prevents endless recursion through a link to a parent folder.
    const fs::file_status own = entry.symlink_status(error);
    if (error) continue;
    const fs::path target = destination / entry.path().filename();
    if (fs::is_directory(own)) {
      Status copied = copy_directory_tree(entry.path(), target);
      if (!copied) return copied;
      continue;
    }
    // A link to a file continues to the copy below, which writes the target's content as a regular
    // file. A link to a folder, or one whose target cannot be examined, is left out.
    if (fs::is_symlink(own)) {
      const fs::file_status followed = entry.status(error);
      if (error || fs::is_directory(followed)) continue;
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
    if (error) {
      return make_error("Falha ao copiar arquivo de runtime " + quoted_path(entry.path()) + " para " +
                        quoted_path(target) + ": " + error.message());
    }
  }
  return Status::success();
}

bool is_backend_executable_name(std::string_view name) {
  // The name must begin with the prefix and have exactly the platform's extension; whatever lies
  // between them is free, such as a target suffix.
  return text::is_utf8(name) && starts_with_ignoring_case(name, kBackendExecutablePrefix) &&
         extension_lowered(name) == kExecutableExtension;
}

std::optional<fs::path> find_backend_executable(const fs::path& root) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(root, error))) return std::nullopt;
  // The last folder pushed is taken first. With subfolders "a" and "b", "b" and everything below
  // it is searched before "a".
  std::vector<fs::path> stack = {root};
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    const auto entries = sorted_listing(folder, error);
    // One folder that cannot be opened ends the whole search without a result.
    if (!entries) return std::nullopt;
    for (const fs::directory_entry& entry : *entries) {
      const fs::file_status own = entry.symlink_status(error);
      if (error) continue;
      // The entry's own type is tested, so neither a folder nor a link with a matching name is
      // returned.
      if (fs::is_regular_file(own) && is_backend_executable_name(entry.path().filename().string())) {
        return entry.path();
      }
      if (fs::is_directory(own)) stack.push_back(entry.path());
    }
  }
  return std::nullopt;
}

// Capabilities are checked before the code loader, so a miss in both is reported for the
// capability. An entry that requires no files succeeds even when the root does not exist.
Status check_runtime_files(const fs::path& root, const BackendRuntimeEntry& entry) {
  std::string cause;
  for (const auto& [name, capability] : entry.capabilities) {
    for (const std::string& file : capability.required_files) {
      // Manifest paths may use either separator: "_internal\torch\lib.so" is looked up as
      // "_internal/torch/lib.so" below the root.
      const fs::path path = root / as_relative_path(file);
      switch (required_file_state(path, cause)) {
        case FileState::missing:
          return make_error("Runtime sem arquivo exigido por '" + name + "': " + quoted_path(path) +
                            " (" + cause + ").");
        case FileState::empty_or_invalid:
          return make_error("Runtime com arquivo vazio ou invalido para '" + name +
                            "': " + quoted_path(path) + ".");
        case FileState::present: break;
      }
    }
  }
  if (entry.code_loader) {
    for (const std::string& file : entry.code_loader->required_files) {
      const fs::path path = root / as_relative_path(file);
      switch (required_file_state(path, cause)) {
        case FileState::missing:
          return make_error("Runtime sem arquivo exigido pelo code_loader: " + quoted_path(path) +
                            " (" + cause + ").");
        case FileState::empty_or_invalid:
          return make_error("Runtime com arquivo vazio ou invalido para code_loader: " +
                            quoted_path(path) + ".");
        case FileState::present: break;
      }
    }
  }
  return Status::success();
}

// Items are trimmed but the value is not, so " a" as the value matches nothing, not even an item "
// a".
bool contains_trimmed_value(const std::vector<std::string>& items, std::string_view value) {
  return std::any_of(items.begin(), items.end(),
                     [&](const std::string& item) { return trim(item) == value; });
}

bool contains_pytorch_cuda(const std::vector<std::string>& items) {
  return contains_trimmed_value(items, kPytorchCudaCapability);
}

}  // namespace morvane::provisioning
