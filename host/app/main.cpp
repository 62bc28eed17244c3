/*
 * Runs the desktop application, then ends the process with status 0.
 */
#include "app/run_desktop_app.h"
#include "log/host_log.h"

int main() {
  morvane::app::desktop_main();
  morvane::log::end_process(0);
}
