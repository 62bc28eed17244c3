/*
 * Calls each group's factory once and returns the results as one list, in the order written. The
 * factories are declared here by hand, so a new group needs both a declaration and an entry in the
 * list.
 */
#include "standin.h"

namespace standin {

EndpointGroup runtime_endpoints();
EndpointGroup model_endpoints();
EndpointGroup model_download_endpoints();
EndpointGroup device_endpoints();
EndpointGroup diagnostics_endpoints();
EndpointGroup transcription_endpoints();
EndpointGroup generation_endpoints();
EndpointGroup narration_endpoints();
EndpointGroup output_endpoints();
EndpointGroup voice_endpoints();
EndpointGroup language_endpoints();

std::vector<EndpointGroup> endpoint_groups() {
  return {runtime_endpoints(),     model_endpoints(),       model_download_endpoints(), device_endpoints(),
          diagnostics_endpoints(), transcription_endpoints(), generation_endpoints(),   narration_endpoints(),
          output_endpoints(),      voice_endpoints(),       language_endpoints()};
}

}  // namespace standin
