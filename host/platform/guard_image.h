// The guard program (see process_guard.h), built with the host and carried
// inside its executable, so that a host needs no file beside it and a copy
// of it under another name works alike. It runs from a sealed file in
// memory: a fresh, small program, rather than a copy of the host's memory
// or a second start of the host's whole executable and its libraries.
#pragma once

#include "result.h"

namespace morvane::platform {

// The descriptor of that file, made on first use and kept open; the error
// is the system's text.
Result<int> guard_image();

}  // namespace morvane::platform
