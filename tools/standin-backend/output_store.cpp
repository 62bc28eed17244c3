/*
 * Keeps produced audio as files in one folder and hands out only their names. The first call of
 * instance() picks the folder and creates the store, which later calls share. write() invents a
 * free name under the lock and puts the finished file in place by renaming it. read() and remove()
 * pass the names they get through plain_name() before joining them to the folder, and
 * name_of_path() applies the same rule to a path argument.
 */
#include "output_store.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "stored_files.h"

namespace standin {

namespace {

// Null until instance() has run. It lets remove_if_temporary() find the store without calling
// instance(), which would create one just to delete it.
std::atomic<OutputStore*> made{nullptr};

}  // namespace

OutputStore& OutputStore::instance() {
  static OutputStore store = [] {
    if (auto kept = kept_data_folder()) return OutputStore(*kept / "outputs", false);
    return OutputStore(std::filesystem::temp_directory_path() / ("morvane-standin-outputs-" + std::to_string(::getpid())),
                       true);
  }();
  made = &store;
  return store;
}

void OutputStore::remove_if_temporary() {
  const OutputStore* store = made.load();
  // A kept folder is left alone, and so is a process that never made a store.
  if (store == nullptr || !store->temporary_) return;
  std::error_code error;
  std::filesystem::remove_all(store->folder_, error);
}

OutputStore::OutputStore(std::filesystem::path folder, bool temporary)
    : folder_(std::move(folder)), temporary_(temporary) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
}

std::string OutputStore::write(const std::string& tag, const std::string& extension, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  // A kept folder holds the files of earlier runs, which the page may
  // still name: a new file never takes one's place.
  std::string name;
  std::error_code error;
  // next_ moves on with each try: if a kept folder already holds temp_1.wav and temp_2.wav, the
  // first WAV written with an empty tag becomes temp_3.wav.
  do {
    name = "temp_" + tag + std::to_string(next_++) + "." + extension;
  } while (std::filesystem::exists(folder_ / name, error));
  const std::filesystem::path final_path = folder_ / name;
  // The partial file lies in the same folder, so the rename stays within one filesystem. The inner
  // block closes the stream first, which flushes the bytes before the final name appears.
  const std::filesystem::path partial = folder_ / ("." + name + ".part");
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::rename(partial, final_path);
  return name;
}

std::optional<std::string> OutputStore::read(const std::string& name) const {
  // Nothing is returned both for a refused name and for a file that can't be opened. An empty file
  // gives an empty string instead.
  if (!plain_name(name)) return std::nullopt;
  std::ifstream file(folder_ / name, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool OutputStore::remove(const std::string& name) {
  if (!plain_name(name)) return false;
  std::error_code error;
  return std::filesystem::remove(folder_ / name, error);
}

bool OutputStore::plain_name(const std::string& name) {
  // The explicit length 3 puts the NUL byte into the set of refused characters; without it the
  // literal would end before that byte.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::optional<std::string> OutputStore::name_of_path(std::string path) {
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  const std::string prefix = "outputs/";
  // Searching backwards from position 0 can match only at the start. "/outputs/temp_1.wav" loses
  // its slash and gives "temp_1.wav", while "outputs/a/b.wav" passes here and is refused by
  // plain_name().
  if (path.rfind(prefix, 0) != 0) return std::nullopt;
  std::string name = path.substr(prefix.size());
  if (!plain_name(name)) return std::nullopt;
  return name;
}

}  // namespace standin
