/*
 * Turns file names from requests into paths under a folder, and reads and writes whole files.
 * resolve_under checks the name as text first, then where it really leads, and returns either the
 * path or a message for the caller. DataFolder settles its place once, on the first path() call.
 * Failed reads and writes are reported by return value, not by exception.
 */
#include "stored_files.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace standin {

namespace fs = std::filesystem;

namespace {

// Compares whole segments, split at either slash: "a/../b" is caught, "a..b" is not.
bool has_parent_segment(const std::string& relative) {
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t end = relative.find_first_of("/\\", start);
    const std::string segment = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (segment == "..") return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

bool is_absolute(const std::string& relative) {
  // front() needs a non-empty string, which resolve_under checks first.
  if (relative.front() == '/' || relative.front() == '\\') return true;
  // a drive letter, as a Windows path would start
  return relative.size() >= 2 && relative[1] == ':' && std::isalpha(static_cast<unsigned char>(relative[0]));
}

}  // namespace

std::variant<fs::path, PathRefused> resolve_under(const fs::path& folder, const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return PathRefused{"Caminho de arquivo vazio ou invalido."};
  if (is_absolute(relative)) return PathRefused{"Caminho absoluto nao permitido: informe um caminho relativo."};
  if (has_parent_segment(relative)) return PathRefused{"Caminho com '..' nao permitido."};
  std::error_code error;
  const fs::path root = fs::weakly_canonical(folder, error);
  if (error) return PathRefused{"Pasta de arquivos indisponivel."};
  // Follows links in the part that exists and accepts a tail that does not, so a file yet to be
  // written can be resolved.
  const fs::path resolved = fs::weakly_canonical(root / relative, error);
  if (error) return PathRefused{"Caminho de arquivo invalido."};
  // Compares path components rather than characters, so /data/ab does not count as inside /data/a.
  // A name that resolves to the folder itself is refused as well.
  const auto [root_end, inside] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  if (root_end != root.end() || inside == resolved.end()) return PathRefused{"Caminho fora da pasta permitida."};
  return resolved;
}

std::optional<fs::path> kept_data_folder() {
  const char* given = std::getenv("STANDIN_DATA_DIR");
  if (given == nullptr || *given == '\0') return std::nullopt;
  return fs::path(given);
}

const fs::path& DataFolder::path() {
  // If making the folder throws, the flag stays unset and the next call tries again.
  std::call_once(made_, [this] {
    if (auto kept = kept_data_folder()) {
      path_ = *kept;
      std::error_code error;
      fs::create_directories(path_, error);
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "morvane-standin-data-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a data folder");
    path_ = pattern;
    temporary_ = true;
  });
  return path_;
}

void DataFolder::remove_if_temporary() {
  std::error_code error;
  if (temporary_) fs::remove_all(path_, error);
}

DataFolder& data_folder() {
  static DataFolder folder;
  return folder;
}

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_whole_file(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  // The same folder keeps the rename within one file system, and the pid keeps two processes from
  // sharing a partial file.
  const fs::path partial = path.string() + ".partial-" + std::to_string(::getpid());
  {
    // The block closes the stream, and so flushes it, before the rename.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  fs::rename(partial, path, error);
  return !error;
}

}  // namespace standin
