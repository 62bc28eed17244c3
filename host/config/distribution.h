// The model and runtime distribution server, fixed when the program is
// built (the MORVANE_DISTRIBUTION_HOST build setting).
#pragma once

#include <string_view>

namespace morvane::config {

inline constexpr std::string_view kDistributionHost = MORVANE_DISTRIBUTION_HOST;

}  // namespace morvane::config
