// Records every termination signal; ends the process on it unless the
// scenario ignores SIGTERM, after `before_exit`. Call before any other
// thread starts.
#pragma once

#include "record.h"

namespace standin {

void watch_signals(bool ignore_sigterm, Recorder& recorder, void (*before_exit)());

}  // namespace standin
