// The stand-in for the local speech backend: it speaks the backend's
// process contract over a real socket so that the host and the interface
// can be tested without the real program.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "cors.h"
#include "output_store.h"
#include "signals.h"
#include "standin.h"
#include "startup_script.h"
#include "stored_files.h"

// POSIX leaves this declaration to the program. The array ends with a null pointer.
extern char** environ;

namespace {

using standin::Json;

// Port 0 asks the system for a free port; the one it picks is written to the record once the
// socket is bound.
struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  std::vector<std::string> allow_origins;
};

// Bad usage and bad scenarios exit with 2, which tells them apart from a port that cannot be
// bound, where main returns 1.
[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "morvane-backend (stand-in): %s\n", message.c_str());
  std::exit(2);
}

// Every option takes a value. A repeated --host or --port keeps the last one, while each
// --allow-origin adds to the list.
Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // This comes before the name is looked at, so an unknown option in last place is reported as
    // missing its value.
    if (i + 1 >= argc) usage_error("missing value after " + name);
    const std::string value = argv[++i];
    if (name == "--host") {
      options.host = value;
    } else if (name == "--port") {
      options.port = std::atoi(value.c_str());
    } else if (name == "--allow-origin") {
      options.allow_origins.push_back(value);
    } else {
      usage_error("unknown option " + name);
    }
  }
  return options;
}

std::map<std::string, std::string> start_environment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // The split is at the first equals sign, so a value may hold more of them: A=b=c gives A the
    // value b=c. An entry without one is left out.
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

// A code payload may carry a scenario of its own, as a real payload carries
// the code that decides how the backend behaves.
std::string scenario_path() {
  // The payload's scenario wins over STANDIN_SCENARIO, but only if the file exists; a payload
  // without one falls through to the variable. With neither, the path is empty and the default
  // scenario is used.
  if (const char* code_dir = std::getenv("MORVANE_BACKEND_CODE_DIR"); code_dir != nullptr && *code_dir != '\0') {
    std::string path = std::string(code_dir) + "/standin-scenario.json";
    if (std::filesystem::exists(path)) return path;
  }
  const char* path = std::getenv("STANDIN_SCENARIO");
  return path == nullptr ? "" : path;
}

standin::Scenario scenario_from_environment(const std::vector<standin::EndpointGroup>& groups) {
  const std::string path = scenario_path();
  if (path.empty()) return {};
  std::set<std::string> group_keys;
  // The loader gets the keys that the endpoint groups claim, gathered into one set.
  for (const auto& group : groups) group_keys.insert(group.scenario_keys.begin(), group.scenario_keys.end());
  try {
    return standin::load_scenario(path, group_keys);
  } catch (const std::exception& error) {
    usage_error("scenario '" + path + "' " + error.what());
  }
}

// Milliseconds since the stand-in started, on a clock that only goes forward.
long long elapsed_ms() {
  // The clock starts at the first call, not at process start, which is why main calls this early
  // and ignores the result.
  static const auto started = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

void record_request(standin::Recorder& recorder, const httplib::Request& request) {
  Json headers = Json::object();
  for (const auto& [name, value] : request.headers) {
    // The server adds the connection's addresses as headers of its own.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    std::string lower = name;
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Headers and query parameters are stored by name, so where one is repeated the last value
    // read stays.
    headers[lower] = value;
  }
  Json query = Json::object();
  for (const auto& [name, value] : request.params) query[name] = value;
  const std::string origin = request.get_header_value("Origin");
  // A request without an Origin header is recorded with a null origin, not an empty text.
  recorder.write("request", {{"method", request.method},
                             {"path", request.path},
                             {"query", query},
                             {"headers", headers},
                             {"origin", origin.empty() ? Json() : Json(origin)},
                             {"at_ms", elapsed_ms()}});
}

// The descriptors this process was started with.
std::vector<int> inherited_descriptors() {
  std::vector<int> open;
  for (int fd = 0; fd < 1024; ++fd) {
    // F_GETFD fails on a descriptor that is not open, so this probes without changing anything.
    // Descriptors from 1024 up are not looked at.
    if (::fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  }
  return open;
}

}  // namespace

int main(int argc, char** argv) {
  // A worker waits to be ended, as the backend's own workers do.
  if (argc == 2 && std::string(argv[1]) == "--worker") {
    // pause returns after a handled signal, so the loop puts the worker back to sleep.
    for (;;) ::pause();
  }
  // Taken before the scenario, the recorder and the server open anything, so that their
  // descriptors do not count as inherited.
  const std::vector<int> inherited = inherited_descriptors();
  elapsed_ms();
  const Options options = parse_options(argc, argv);
  const auto groups = standin::endpoint_groups();
  standin::Scenario scenario = scenario_from_environment(groups);
  standin::Recorder recorder(std::getenv("STANDIN_RECORD"));
  // Passing an error code picks the overload that does not throw, so a working directory that
  // cannot be read does not stop the start.
  std::error_code error;
  recorder.write("start", {{"argv", std::vector<std::string>(argv, argv + argc)},
                           {"cwd", std::filesystem::current_path(error).string()},
                           {"env", start_environment()},
                           {"inherited_fds", inherited}});
  // A scripted start failure comes after the start record but before the port is bound, so the
  // attempt is still recorded.
  standin::fail_start_if_scripted(scenario, recorder);
  standin::watch_signals(scenario.ignore_sigterm, recorder, [] {
    standin::OutputStore::remove_if_temporary();
    standin::data_folder().remove_if_temporary();
  });

  httplib::Server server;
  // bind_to_any_port returns the port it got, or a negative number on failure, while bind_to_port
  // returns only a bool. The conditional turns both into one port number, with -1 for failure.
  const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                     : (server.bind_to_port(options.host, options.port) ? options.port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "morvane-backend (stand-in): cannot listen on %s:%d\n", options.host.c_str(),
                 options.port);
    return 1;
  }
  std::vector<std::string> origins = options.allow_origins;
  origins.insert(origins.end(), scenario.allow_origins.begin(), scenario.allow_origins.end());
  const standin::CrossOrigin cross_origin(origins);
  // Requests are recorded on arrival, so that one cut short still shows.
  server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
    record_request(recorder, request);
    // Handled ends the request here, so an answered preflight never reaches the routes.
    return cross_origin.answer_preflight(request, response) ? httplib::Server::HandlerResponse::Handled
                                                            : httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_post_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
    cross_origin.add_allow_origin(request, response);
  });
  // The route handlers keep references to this object, so it has to live until the listener has
  // been joined.
  const standin::Standin context{scenario, recorder, start_environment(), port};
  for (const auto& group : groups) group.add_routes(server, context);

  // Written only once the port is bound and the routes are in place, so a reader of the record can
  // take it as the moment to connect.
  recorder.write("listening", {{"port", port}});
  // Listening blocks, so it gets its own thread and the startup script can run while requests are
  // answered. The join then keeps the process alive until the server stops.
  std::thread listener([&server] { server.listen_after_bind(); });
  standin::run_startup_script(scenario, port, recorder);
  listener.join();
  return 0;
}
