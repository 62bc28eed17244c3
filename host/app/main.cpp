#include "app/run_desktop_app.h"

int main() {
  morvane::app::desktop_main();
  return 0;
}
