#include "platform/process_tree.h"

#include <signal.h>

#include "platform/process_table.h"

namespace morvane::platform {

void signal_process_tree(ChildProcess& child, int signal_number) {
  if (child.exit_status()) return;
  // The tree is read before anything is signalled: a descendant whose
  // parent dies first is adopted elsewhere and no longer found below it.
  const auto descendants = descendants_of(child.pid(), list_processes());
  child.signal_group(signal_number);
  for (pid_t pid : descendants) ::kill(pid, signal_number);
}

void kill_process_tree_and_reap(ChildProcess& child) {
  signal_process_tree(child, SIGKILL);
  child.wait();
}

}  // namespace morvane::platform
