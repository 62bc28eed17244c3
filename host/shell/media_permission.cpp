/*
 * Grants capture only when the microphone alone is requested and the page's origin is trusted.
 */
#include "shell/media_permission.h"

namespace morvane::shell {

bool capture_allowed(const SenderCheck& origins, std::string_view page_uri, const CaptureRequest& request) {
  return request.microphone && !request.camera && !request.screen && origins.trusted_page(page_uri);
}

}  // namespace morvane::shell
