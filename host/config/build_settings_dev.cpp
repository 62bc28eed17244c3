#include "config/build_settings.h"

namespace morvane::config {

// The embedded origin stays trusted so that the page may still fetch the
// interface's own files from it.
BuildSettings build_settings() {
  return {std::string(kDevServerOrigin) + "/",
          {std::string(kDevServerOrigin), std::string(kAppOrigin)},
          true};
}

}  // namespace morvane::config
