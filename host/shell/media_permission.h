// Which capture devices a page may have: the microphone alone, and only for
// the application's own pages.
#pragma once

#include <string_view>

#include "shell/sender_check.h"

namespace morvane::shell {

struct CaptureRequest {
  bool microphone = false;
  bool camera = false;
  bool screen = false;
};

bool capture_allowed(const SenderCheck& origins, std::string_view page_uri, const CaptureRequest& request);

}  // namespace morvane::shell
