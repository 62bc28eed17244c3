// A stand-in for the host in tests of how its children end with it: it
// starts the program on its command line as the host starts the backend,
// prints the child's process id and waits to be ended from outside. On
// SIGUSR1 it faults for real.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>

#include "platform/child_process.h"
#include "platform/environment.h"

namespace {

// A write where nothing is mapped; the compiler cannot know the address.
void fault(int) {
  volatile std::uintptr_t nowhere = 0;
  *reinterpret_cast<volatile int*>(nowhere) = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // A crash asked for by a test leaves no core file behind.
  ::prctl(PR_SET_DUMPABLE, 0);
  ::signal(SIGUSR1, fault);
  morvane::platform::ChildCommand command{argv[1], {argv + 2, argv + argc}, std::nullopt,
                                          morvane::platform::Environment::snapshot()};
  auto child = morvane::platform::spawn_child(command);
  if (!child) {
    std::cerr << child.error() << std::endl;
    return 1;
  }
  std::cout << (*child)->pid() << std::endl;
  for (;;) ::pause();
}
