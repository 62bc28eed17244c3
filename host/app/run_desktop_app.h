// The host's start and its frame for the whole life of the process.
#pragma once

#include "result.h"
#include "shell/shell.h"

namespace morvane::app {

void desktop_main();
void run_desktop_app();

Status setup_desktop_app(shell::AppHandle& app);
void handle_window_event(const shell::Window& window, shell::WindowEvent event);
void handle_run_event(const shell::AppHandle& app, shell::RunEvent event);

}  // namespace morvane::app
