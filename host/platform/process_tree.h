// Stopping a child with everything it started: its process group and every
// descendant, also one that moved to a group of its own.
#pragma once

#include "platform/child_process.h"

namespace morvane::platform {

// Nothing is sent once the child has been reaped.
void signal_process_tree(ChildProcess& child, int signal_number);

// Kills the child's tree at once and reaps the child.
void kill_process_tree_and_reap(ChildProcess& child);

}  // namespace morvane::platform
