/*
 * Plays the scenario's start-up steps and its scripted failed starts. run_startup_script works
 * through the steps in order on the calling thread, so a sleep delays what follows and an exit
 * step ends the process there. Output goes straight to the file descriptors with no stream buffer
 * between, and children that start are recorded by pid. fail_start_if_scripted keeps its count in
 * a file, because each start is a new process.
 */
#include "startup_script.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace standin {

namespace {

// Goes on after a partial write, as a pipe may take only some of the bytes; gives up silently on
// an error.
void write_all(int fd, const std::string& bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

std::string replace_all(std::string text, const std::string& name, const std::string& value) {
  // Steps over the inserted value, so a value that contains `name` is not replaced again.
  for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += value.size()) {
    text.replace(at, name.size(), value);
  }
  return text;
}

// A file that cannot be opened gives an empty string, and the step then writes nothing.
std::string file_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Starts `argv` with nothing blocked: the stand-in blocks the termination
// signals for its signal thread, and what it starts must not inherit that.
// Records its pid under `kind`.
void spawn(const char* program, char* const* argv, short flags, const std::string& kind, Recorder& recorder) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Group 0 makes the child the leader of a new group whose id is its own pid.
  if (flags & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&attributes, 0);
  // The empty mask set above takes effect only with POSIX_SPAWN_SETSIGMASK.
  posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK));
  pid_t pid = 0;
  const int failed = ::posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed == 0) recorder.write(kind, {{"pid", pid}});
}

void spawn_grandchild(const std::string& where, Recorder& recorder) {
  char sleep_name[] = "sleep";
  char seconds[] = "3600";
  char* argv[] = {sleep_name, seconds, nullptr};
  const short flags = where == "own_group" ? POSIX_SPAWN_SETPGROUP : where == "own_session" ? POSIX_SPAWN_SETSID : 0;
  spawn("sleep", argv, flags, "grandchild", recorder);
}

// A worker from the stand-in's own file, as a one-file bundle or a worker
// pool starts one.
void spawn_worker(Recorder& recorder) {
  // The link names the running executable whatever the working directory or argv[0].
  std::error_code error;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  char worker[] = "--worker";
  char* argv[] = {self.data(), worker, nullptr};
  spawn(self.c_str(), argv, 0, "worker", recorder);
}

void run_step(const StartupStep& step, int port, Recorder& recorder) {
  using Kind = StartupStep::Kind;
  const std::string port_text = std::to_string(port);
  for (int n = 1; n <= step.times; ++n) {
    switch (step.kind) {
      case Kind::Stdout:
      case Kind::Stderr: {
        std::string line = replace_all(replace_all(step.text, "{port}", port_text), "{n}", std::to_string(n));
        write_all(step.kind == Kind::Stdout ? STDOUT_FILENO : STDERR_FILENO, line + "\n");
        break;
      }
      case Kind::StdoutFile: write_all(STDOUT_FILENO, file_bytes(step.text)); break;
      case Kind::StderrFile: write_all(STDERR_FILENO, file_bytes(step.text)); break;
      case Kind::Ready:
        write_all(STDOUT_FILENO, R"({"event":"backend-ready","port":)" + port_text + "}\n");
        break;
      case Kind::Sleep: std::this_thread::sleep_for(std::chrono::milliseconds(step.number)); break;
      case Kind::Exit: std::_Exit(step.number);
      case Kind::SpawnGrandchild: spawn_grandchild(step.text, recorder); break;
      case Kind::SpawnWorker: spawn_worker(recorder); break;
    }
  }
}

}  // namespace

void run_startup_script(const Scenario& scenario, int port, Recorder& recorder) {
  for (const auto& step : scenario.startup) run_step(step, port, recorder);
}

void fail_start_if_scripted(const Scenario& scenario, Recorder& recorder) {
  if (!scenario.fail_first_starts) return;
  const FailingStarts& failing = *scenario.fail_first_starts;
  // Stays 0 when the counter file does not exist yet, so that start counts as the first.
  int seen = 0;
  std::ifstream(failing.counter_file) >> seen;
  std::ofstream(failing.counter_file, std::ios::trunc) << ++seen;
  // With a `count` of 2, starts 1 and 2 exit below and start 3 goes on.
  if (seen > failing.count) return;
  recorder.write("failed_start", {{"start", seen}});
  if (!failing.stderr_line.empty()) write_all(STDERR_FILENO, failing.stderr_line + "\n");
  std::_Exit(failing.exit_code);
}

}  // namespace standin
