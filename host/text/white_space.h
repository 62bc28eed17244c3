// Trimming as people read text: every Unicode white space character, not
// only the ASCII ones.
#pragma once

#include <string_view>

namespace morvane::text {

bool is_white_space(char32_t c);

// `text` without the white space at its ends. Stops at bytes that are not
// UTF-8, so such bytes are always kept.
std::string_view trim_white_space(std::string_view text);

}  // namespace morvane::text
