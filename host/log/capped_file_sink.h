// A log file that never grows past its cap: a record that would take it
// over is written to a fresh, empty file instead, whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

namespace morvane::log {

class CappedFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  CappedFileSink(std::filesystem::path path, std::size_t cap);
  ~CappedFileSink() override;

  bool is_open() const { return file_ != nullptr; }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override;

 private:
  void open(bool truncate);

  std::filesystem::path path_;
  std::size_t cap_;
  std::size_t size_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace morvane::log
