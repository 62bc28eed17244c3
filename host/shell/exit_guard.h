// The ways out of the process that never return from the main loop: the
// display going away, a fatal error of the toolkit, an exception that
// nothing caught. Each runs the application's last step before the process
// ends, so that what the application started does not outlive it.
#pragma once

#include <functional>

namespace morvane::shell {

// Call once, on the main thread, once the toolkit has opened the display.
// `last_step` must do nothing when it has run before.
void guard_abnormal_exits(std::function<void()> last_step);

}  // namespace morvane::shell
