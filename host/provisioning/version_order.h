#pragma once

#include <string_view>

namespace morvane::provisioning {

// True when version a is newer than b. Versions compare by their runs of
// ASCII digits, as numbers, element by element (a longer list wins a tie);
// so 1.0.3-beta.15 is newer than 1.0.3, and 1.0.0 newer than 1.0. A run
// that does not fit 32 bits is dropped. Texts without digits compare by
// bytes, trimmed.
bool compare_versions(std::string_view a, std::string_view b);

}  // namespace morvane::provisioning
