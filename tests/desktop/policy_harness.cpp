// A window over a table of test pages, embedded, served and protected by
// the same code and policy as the application's own interface.
//
//   morvane-policy-harness REPORT_PORT
//
// The page reports to http://127.0.0.1:REPORT_PORT/report.
#include <iostream>
#include <string>

#include "config/application_context.h"
#include "config/interface_files.h"

using namespace morvane;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: morvane-policy-harness REPORT_PORT" << std::endl;
    return 2;
  }
  const config::ApplicationContext context =
      config::build_application_context(config::embedded_interface_files());
  shell::ShellConfig shell = config::shell_config(context, {});
  shell.start_url = context.build.start_url + "?report=" + argv[1];
  auto app = shell::Builder().build(std::move(shell));
  if (!app) {
    std::cerr << app.error() << std::endl;
    return 1;
  }
  return (*app)->run([](const shell::AppHandle&, shell::RunEvent) {});
}
