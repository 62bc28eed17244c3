// The backend's output as text: bytes that should be UTF-8 but may not be.
#pragma once

#include <string>
#include <string_view>

namespace morvane::backend {

// Each maximal invalid subsequence becomes one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace morvane::backend
