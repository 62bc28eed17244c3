// The public key that signs code manifests, fixed when the program is built
// (the MORVANE_CODE_PUBLIC_KEY_FILE build setting; "UNCONFIGURED" without one).
#pragma once

#include <string_view>

namespace morvane::provisioning {

std::string_view built_in_code_public_key();

}  // namespace morvane::provisioning
