/*
 * Appends formatted log messages to one file and keeps a running count of its bytes. When the next
 * line would pass the cap, the file is removed and begun again.
 */
#include "log/capped_file_sink.h"

#include <system_error>

namespace morvane::log {

CappedFileSink::CappedFileSink(std::filesystem::path path, std::size_t cap)
    : path_(std::move(path)), cap_(cap) {
  std::error_code error;
  const auto existing = std::filesystem::file_size(path_, error);
  open(!error && existing >= cap_);
}

CappedFileSink::~CappedFileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

void CappedFileSink::open(bool truncate) {
  if (file_ != nullptr) std::fclose(file_);
  if (truncate) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  file_ = std::fopen(path_.c_str(), "ae");
  size_ = 0;
  if (file_ != nullptr) {
    std::error_code error;
    // Measured afresh because a failed removal is ignored and appending keeps the old content.
    const auto existing = std::filesystem::file_size(path_, error);
    size_ = error ? 0 : static_cast<std::size_t>(existing);
  }
}

void CappedFileSink::sink_it_(const spdlog::details::log_msg& message) {
  spdlog::memory_buf_t line;
  formatter_->format(message, line);
  // With cap 100 and size 90, a 20-byte line restarts the file. An empty file takes a line of
  // whatever length.
  if (size_ != 0 && size_ + line.size() > cap_) open(true);
  if (file_ == nullptr) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) == line.size()) {
    size_ += line.size();
  }
  std::fflush(file_);
}

void CappedFileSink::flush_() {
  if (file_ != nullptr) std::fflush(file_);
}

}  // namespace morvane::log
