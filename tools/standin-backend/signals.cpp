/*
 * Takes the termination signals on one detached thread with sigwait instead of in handlers, so
 * recording and `before_exit` run as ordinary code.
 */
#include "signals.h"

#include <signal.h>
#include <string.h>

#include <cstdlib>
#include <thread>

namespace standin {

void watch_signals(bool ignore_sigterm, Recorder& recorder, void (*before_exit)()) {
  sigset_t watched;
  sigemptyset(&watched);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&watched, number);
  // Comes before the thread is created: the thread inherits this mask, and sigwait needs the
  // signals blocked.
  pthread_sigmask(SIG_BLOCK, &watched, nullptr);
  std::thread([watched, ignore_sigterm, &recorder, before_exit] {
    for (;;) {
      int number = 0;
      if (sigwait(&watched, &number) != 0) continue;
      recorder.write("signal", {{"signal", std::string("SIG") + sigabbrev_np(number)}});
      if (number == SIGTERM && ignore_sigterm) continue;
      before_exit();
      std::_Exit(0);
    }
  }).detach();
}

}  // namespace standin
