/*
 * Wires the application together and follows it to its end. Managed state and handlers are
 * registered on the builder, the context is built, and the shell's run loop then calls the
 * handlers back. The window and run handlers act on the same BackendState, asking it to stop on a
 * close request, on destruction and on exit.
 */
#include "app/run_desktop_app.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include <spdlog/spdlog.h>

#include "app/command_dispatcher.h"
#include "backend/backend_state.h"
#include "config/app_folders.h"
#include "config/application_context.h"
#include "config/identity.h"
#include "config/interface_files.h"
#include "log/host_log.h"

namespace morvane::app {

namespace {

// The fatal message in build_context spells this size out, so the two must change together.
constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Lives on the stack of build_context; the thread fills it and it is read only after the join.
struct ContextJob {
  std::optional<config::ApplicationContext> context;
  bool failed = false;
};

void* build_context_on_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // An exception must not leave a thread's start routine, as that would end the process, so it is
  // kept as a flag for build_context to report.
  try {
    job->context = config::build_application_context(config::embedded_interface_files());
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

// The context is one large constant record: it is built once, on a thread
// with a stack of its own, and waited for.
config::ApplicationContext build_context() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackSize);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, &build_context_on_thread, &job);
  // The attributes only matter while the thread is created, so they can go whether or not that
  // worked.
  pthread_attr_destroy(&attributes);
  if (created != 0) shell::fatal("unable to create thread with 8MiB stack");
  // The thread writes into job on this stack frame, so the function must not go on before it has
  // ended.
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) {
    std::fprintf(stderr, "the application context failed during its creation\n");
    std::exit(101);
  }
  return std::move(*job.context);
}

std::filesystem::path website_data_dir() {
  // An empty path tells the shell's configuration that the folder could not be located.
  auto local = config::app_local_data_dir();
  return local ? *local / "webview" : std::filesystem::path();
}

}  // namespace

void desktop_main() { run_desktop_app(); }

void run_desktop_app() {
  shell::Builder builder;
  builder.manage(std::make_shared<backend::BackendState>())
      .manage(shell::desktop_clipboard())
      .invoke_handler([](shell::Invocation& call) { return dispatch_ui_command(call); })
      .setup(setup_desktop_app)
      .on_window_event(handle_window_event);
  config::ApplicationContext context = build_context();
  auto app = builder.build(config::shell_config(context, website_data_dir()));
  if (!app) shell::fatal("error while building the application: " + app.error());
  (*app)->run(handle_run_event);
}

Status setup_desktop_app(shell::AppHandle&) {
  auto local = config::app_local_data_dir();
  const auto log_dir = local ? *local / "logs" : std::filesystem::path();
  Status installed = log::install_host_log(log_dir, std::string(config::kProductName) + ".log");
  // Logged only once the host log is in place; a failed install is returned as the result of
  // setup.
  if (installed) spdlog::info("{} {} starting", config::kProductName, config::kVersion);
  return installed;
}

void handle_window_event(const shell::Window& window, shell::WindowEvent event) {
  switch (event) {
    case shell::WindowEvent::CloseRequested:
      // A close request passes false and destruction passes true. A stop left running here is
      // waited for at Exit.
      window.app.state<backend::BackendState>().shutdown(false);
      break;
    case shell::WindowEvent::Destroyed:
      window.app.state<backend::BackendState>().shutdown(true);
      break;
    case shell::WindowEvent::PageReloaded:
      spdlog::warn("the page's web process ended; the page is loaded again");
      break;
    default:
      break;
  }
}

void handle_run_event(const shell::AppHandle& app, shell::RunEvent event) {
  if (event == shell::RunEvent::Exit) spdlog::info("{} exiting", config::kProductName);
  // One exit can bring both events, after the window's own, so shutdown has to bear being called
  // repeatedly.
  if (event == shell::RunEvent::ExitRequested || event == shell::RunEvent::Exit) {
    app.state<backend::BackendState>().shutdown(true);
  }
  // A stop that a close request left to another thread must finish before
  // the process ends, or its backend could outlive the application.
  if (event == shell::RunEvent::Exit) app.state<backend::BackendState>().wait_for_stops();
}

}  // namespace morvane::app
