// Runs the scenario's start-up steps: lines on either stream, raw bytes,
// the ready event, pauses, an early exit, a grandchild.
#pragma once

#include "record.h"
#include "scenario.h"

namespace standin {

void run_startup_script(const Scenario& scenario, int port, Recorder& recorder);

// When the scenario fails this start, prints its line and exits.
void fail_start_if_scripted(const Scenario& scenario, Recorder& recorder);

}  // namespace standin
