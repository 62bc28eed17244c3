/*
 * Turns each answer into envelope text and sends it through the shared slot, whose atomic flag
 * lets a single answer reach `deliver`. The slot's destructor takes the same path, so it adds a
 * failure only when nothing was answered.
 */
#include "shell/reply.h"

#include <atomic>

#include "shell/envelope.h"

namespace morvane::shell {

struct Reply::Slot {
  std::string command;
  std::function<void(std::string)> deliver;
  std::atomic<bool> answered{false};

  void answer(std::string envelope) {
    // The exchange returns the old value, so of two racing threads just one sees false and
    // delivers.
    if (answered.exchange(true)) return;
    deliver(std::move(envelope));
  }

  ~Slot() {
    if (!answered.load()) answer(failure_envelope("Command " + command + " ended without an answer"));
  }
};

Reply::Reply(std::string command, std::function<void(std::string)> deliver)
    : slot_(std::make_shared<Slot>()) {
  slot_->command = std::move(command);
  slot_->deliver = std::move(deliver);
}

void Reply::resolve(const nlohmann::json& value) const { slot_->answer(success_envelope(value)); }

void Reply::resolve_with_text(std::string json_text) const {
  slot_->answer(success_envelope_of_text(json_text));
}

void Reply::reject(const std::string& message) const { slot_->answer(failure_envelope(message)); }

bool Reply::answered() const { return slot_->answered.load(); }

}  // namespace morvane::shell
