// An answer's bytes in one buffer of exactly their size, which the webview
// takes over without a copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace morvane::shell {

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view bytes) : Bytes(uninitialized(bytes.size())) {
    bytes.copy(data_.get(), size_);
  }

  // `size` bytes for the caller to fill.
  static Bytes uninitialized(std::size_t size) {
    Bytes bytes;
    bytes.data_ = std::make_unique_for_overwrite<char[]>(size);
    bytes.size_ = size;
    return bytes;
  }

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  operator std::string_view() const { return {data_.get(), size_}; }

  // The buffer, now the caller's to free with `delete[]`.
  char* release() {
    size_ = 0;
    return data_.release();
  }

  friend bool operator==(const Bytes& a, std::string_view b) { return std::string_view(a) == b; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

}  // namespace morvane::shell
