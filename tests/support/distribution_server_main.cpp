// Serves a folder on the loopback address for manual and scripted tests:
//   morvane-distribution-server --root DIR [--port N] [--log FILE]
//     [--bytes-per-second N] [--drop-after N] [--ignore-range] [--status N]
//     [--header-delay-ms N]
// Prints its base address on the first line, then serves until it is
// stopped by a signal.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "distribution_server.h"

int main(int argc, char** argv) {
  std::filesystem::path root = ".";
  std::filesystem::path log;
  std::uint16_t port = 0;
  morvane::test_support::ServedAnswer answer;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value for " << option << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (option == "--root") {
      root = value();
    } else if (option == "--port") {
      port = static_cast<std::uint16_t>(std::stoul(value()));
    } else if (option == "--log") {
      log = value();
    } else if (option == "--bytes-per-second") {
      answer.bytes_per_second = std::stoull(value());
    } else if (option == "--drop-after") {
      answer.drop_after = std::stoull(value());
    } else if (option == "--ignore-range") {
      answer.honour_range = false;
    } else if (option == "--status") {
      answer.status = std::stoi(value());
    } else if (option == "--header-delay-ms") {
      answer.header_delay = std::chrono::milliseconds(std::stoll(value()));
    } else {
      std::cerr << "unknown option " << option << "\n";
      return 2;
    }
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  morvane::test_support::DistributionServer server(root, log, port);
  server.set_default(answer);
  std::cout << server.url("") << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
