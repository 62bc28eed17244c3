/*
 * Takes the address and the one-entry origin list from the same kAppOrigin.
 */
#include "config/build_settings.h"

namespace morvane::config {

BuildSettings build_settings() {
  return {std::string(kAppOrigin) + "/", {std::string(kAppOrigin)}, false};
}

}  // namespace morvane::config
