// Records every termination signal; ends the process on it unless the
// scenario ignores SIGTERM. Call before any other thread starts.
#pragma once

#include "record.h"

namespace standin {

void watch_signals(bool ignore_sigterm, Recorder& recorder);

}  // namespace standin
