#include "platform/child_process.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>

namespace morvane::platform {

bool ChildProcess::has_exited() {
  if (status_) return true;
  int status = 0;
  const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
  if (reaped == pid_ || (reaped < 0 && errno == ECHILD)) status_ = status;
  return status_.has_value();
}

void ChildProcess::wait() {
  while (!status_) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, 0);
    if (reaped == pid_ || (reaped < 0 && errno != EINTR)) status_ = status;
  }
}

void ChildProcess::signal_group(int signal_number) {
  if (status_) return;
  ::kill(-pid_, signal_number);
}

}  // namespace morvane::platform
