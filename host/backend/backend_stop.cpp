#include "backend/backend_state.h"

#include <signal.h>

#include <thread>

#include "backend/loopback_http.h"
#include "platform/process_sweep.h"

namespace morvane::backend {

namespace {

// Time for the forced stop's kill and wait after the grace period.
constexpr std::chrono::seconds kForcedStopAllowance{2};

constexpr std::string_view kBackendName = "morvane-backend";
constexpr std::string_view kBackendTargetName = "morvane-backend-x86_64-unknown-linux-gnu";

void request_cleanup(std::uint16_t port, std::chrono::milliseconds timeout) {
  auto client = LoopbackClient::create(timeout);
  if (!client) return;
  (void)client->post_empty(loopback_base_url(port) + "/runtime/cleanup-temp");
}

}  // namespace

void stop_backend_child(std::unique_ptr<platform::ChildProcess> child, const StopSettings& settings) {
  child->signal_tree(SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + settings.grace;
  while (!child->has_exited()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      child->signal_tree(SIGKILL);
      child->signal(SIGKILL);
      child->wait();
      break;
    }
    std::this_thread::sleep_for(settings.grace_check);
  }
  // Released here: what still runs of the tree ends with it.
}

void kill_stale_backends() { platform::kill_processes_named({kBackendName, kBackendTargetName}); }

void kill_unowned_backends() { platform::kill_unowned_processes_named({kBackendName, kBackendTargetName}); }

// Counts a stop among those that the final exit waits for.
class BackendState::StopInFlight {
 public:
  explicit StopInFlight(BackendState& state) : state_(state) {
    std::lock_guard lock(state_.stops_mutex_);
    ++state_.stops_running_;
  }
  ~StopInFlight() {
    {
      std::lock_guard lock(state_.stops_mutex_);
      --state_.stops_running_;
    }
    state_.stops_done_.notify_all();
  }
  StopInFlight(const StopInFlight&) = delete;
  StopInFlight& operator=(const StopInFlight&) = delete;

 private:
  BackendState& state_;
};

void BackendState::shutdown(bool immediate) {
  closing_.store(true);
  std::optional<std::uint16_t> port;
  {
    auto state = lock_state();
    if (!state.poisoned()) port = state->port;
  }
  if (port) request_cleanup(*port, stop_settings_.cleanup_timeout);
  std::unique_ptr<platform::ChildProcess> child;
  {
    auto state = lock_state();
    if (state.poisoned()) return;
    child = std::move(state->child);
    state->port.reset();
  }
  if (!child) {
    kill_stale_backends();
  } else if (immediate) {
    stop_backend_child(std::move(child), stop_settings_);
    kill_stale_backends();
  } else {
    stop_in_background(std::move(child));
  }
}

void BackendState::stop_in_background(std::unique_ptr<platform::ChildProcess> child) {
  auto in_flight = std::make_shared<StopInFlight>(*this);
  // The thread shares the child with this frame only until it has started,
  // so that a thread that cannot be created leaves the child here.
  auto shared_child = std::make_shared<std::unique_ptr<platform::ChildProcess>>(std::move(child));
  try {
    std::thread([settings = stop_settings_, in_flight, shared_child] {
      stop_backend_child(std::move(*shared_child), settings);
      kill_stale_backends();
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the stop runs here rather than not at all.
    stop_backend_child(std::move(*shared_child), stop_settings_);
    kill_stale_backends();
  }
}

void BackendState::stop_unrecorded(std::unique_ptr<platform::ChildProcess> child) {
  StopInFlight in_flight(*this);
  stop_backend_child(std::move(child), stop_settings_);
}

void BackendState::wait_for_stops() {
  std::unique_lock lock(stops_mutex_);
  stops_done_.wait_for(lock, stop_settings_.grace + kForcedStopAllowance,
                       [this] { return stops_running_ == 0; });
}

}  // namespace morvane::backend
