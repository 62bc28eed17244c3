// The folder of produced audio that the stand-in serves under /outputs/.
// Names are made here ("temp_" and a number); a name that comes with a
// request is only ever looked up as a plain file name of this folder.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace standin {

class OutputStore {
 public:
  // "outputs" in STANDIN_DATA_DIR when that is set (kept), else in a
  // temporary folder of its own.
  static OutputStore& instance();
  // The temporary folder goes when the stand-in ends by a signal.
  static void remove_if_temporary();

  OutputStore(std::filesystem::path folder, bool temporary);

  // Writes the bytes under a new name "temp_{tag}{n}.{extension}" and gives
  // the name.
  std::string write(const std::string& tag, const std::string& extension, const std::string& bytes);
  std::optional<std::string> read(const std::string& name) const;
  bool remove(const std::string& name);

  // A file name of this folder: not empty, no separator, not "." or "..".
  static bool plain_name(const std::string& name);
  // The name of a file argument: "outputs/NAME" or "/outputs/NAME".
  static std::optional<std::string> name_of_path(std::string path);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  bool temporary_ = false;
  std::mutex mutex_;
  unsigned long next_ = 1;
};

}  // namespace standin
