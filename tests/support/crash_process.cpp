// Ends a running process the way a crash does, leaving no core file (its
// core limit goes to 0 first):
//   morvane-crash-process abort PID   SIGABRT, as abort() raises it
//   morvane-crash-process fault PID   a real fault: the process resumes at
//                                     an address where nothing is mapped
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/user.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool fault(pid_t pid) {
  int status = 0;
  user_regs_struct regs{};
  if (::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0 || ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0 ||
      ::waitpid(pid, &status, __WALL) != pid || ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) {
    return false;
  }
  regs.rip = 0;
  // Not back into an interrupted system call, whose restart would move the address.
  regs.orig_rax = ~0ULL;
  return ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0 && ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string way = argv[1];
  const pid_t pid = std::atoi(argv[2]);
  const rlimit no_core{0, 0};
  if (::prlimit(pid, RLIMIT_CORE, &no_core, nullptr) != 0) {
    std::perror("prlimit");
    return 1;
  }
  const bool ended = way == "abort" ? ::kill(pid, SIGABRT) == 0 : way == "fault" && fault(pid);
  if (!ended) std::perror(way.c_str());
  return ended ? 0 : 1;
}
