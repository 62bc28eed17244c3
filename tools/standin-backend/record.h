// The record a test reads back: one JSON line per thing the stand-in saw,
// appended to the file named by STANDIN_RECORD (nothing without it).
#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace standin {

class Recorder {
 public:
  explicit Recorder(const char* path);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Adds {"kind": kind, "pid": this process, ...fields}; a "pid" among the
  // fields (of a process started) wins. Bytes that are not UTF-8 become U+FFFD.
  void write(const std::string& kind, nlohmann::json fields = nlohmann::json::object());

 private:
  std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace standin
