/*
 * Turns a starting child's output into its port or an error text. Each round of
 * wait_for_backend_ready looks at the child's exit, then at the deadline, then takes at most one
 * line from the channel. Lines of both streams feed the recent list that ends the failure
 * messages, but events are read from standard output alone.
 */
#include "backend/readiness_wait.h"

#include <string.h>
#include <sys/wait.h>

#include <deque>
#include <optional>

#include "backend/backend_event.h"
#include "provisioning/text.h"

namespace morvane::backend {

namespace {

constexpr std::size_t kRecentLines = 40;

class RecentLines {
 public:
  void add(bool is_stderr, std::string_view trimmed) {
    lines_.push_back(std::string("\t[") + (is_stderr ? "stderr" : "stdout") + "] " + std::string(trimmed));
    // The 41st line pushes out the first, so a talkative child cannot make the message grow
    // without bound.
    if (lines_.size() > kRecentLines) lines_.pop_front();
  }

  std::string text() const {
    if (lines_.empty()) return "sem logs de inicializacao";
    std::string joined;
    for (const auto& line : lines_) {
      if (!joined.empty()) joined += "\n";
      joined += line;
    }
    return joined;
  }

 private:
  std::deque<std::string> lines_;
};

}  // namespace

std::string describe_exit_status(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    const int number = WTERMSIG(wait_status);
    // Null for a number without an abbreviation, such as a real-time signal; the text then ends
    // after the number.
    const char* name = sigabbrev_np(number);
    return "signal: " + std::to_string(number) + (name ? std::string(" (SIG") + name + ")" : "");
  }
  return "exit code: " + std::to_string(WEXITSTATUS(wait_status));
}

Result<std::uint16_t> wait_for_backend_ready(platform::ChildProcess& child, OutputChannel& channel,
                                             const ReadinessTimings& timings) {
  const auto deadline = std::chrono::steady_clock::now() + timings.timeout;
  RecentLines recent;
  // The trimmed line, kept among the recent ones unless it is empty.
  auto keep = [&recent](const BackendOutputLine& output) {
    const std::string_view trimmed = provisioning::trim(output.line);
    if (!trimmed.empty()) recent.add(output.is_stderr, trimmed);
    return trimmed;
  };
  std::optional<std::uint16_t> announced;
  for (;;) {
    // Comes before the deadline test, so a child that has ended is reported with its status and
    // not as a time-out. A ready line still queued by then goes into the message but no longer
    // counts as readiness.
    if (child.has_exited()) {
      // What the child wrote just before it ended is usually why it ended.
      const auto drain_deadline = std::chrono::steady_clock::now() + timings.exit_drain;
      while (auto output = channel.receive_remaining(drain_deadline)) keep(*output);
      return make_error("Backend encerrou antes de ficar pronto (status: " +
                        describe_exit_status(*child.exit_status()) + ").\nLogs recentes:\n" + recent.text());
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return make_error("Timeout aguardando evento backend-ready no stdout.\nLogs recentes:\n" + recent.text());
    }
    // Bounded by the poll interval, so an exit or the deadline is noticed even when the child
    // writes nothing.
    auto output = channel.receive_for(timings.poll);
    if (!output) continue;
    const std::string_view trimmed = keep(*output);
    if (trimmed.empty() || output->is_stderr) continue;
    const auto event = read_backend_event(trimmed);
    if (!event) continue;
    if (event->event == "backend-starting") {
      // The latest announcement counts: one without a port clears an earlier port.
      announced = event->port;
    } else if (event->event == "backend-ready") {
      // The ready event's own port wins. After "backend-starting" with 5000, a ready event without
      // a port gives 5000.
      const auto port = event->port ? event->port : announced;
      if (!port) return make_error("backend-ready recebido sem porta no payload.");
      return *port;
    }
  }
}

}  // namespace morvane::backend
