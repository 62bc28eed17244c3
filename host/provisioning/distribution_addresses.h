// Default addresses on the model and runtime distribution server.
#pragma once

#include <string>

namespace morvane::provisioning {

std::string default_runtime_manifest_url();
std::string default_code_manifest_url();

}  // namespace morvane::provisioning
