// The answer channel of one bridge call. Copies share one slot; the first
// answer wins, from any thread, and a call whose last copy is dropped
// unanswered is rejected so that the page's promise never hangs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace morvane::shell {

class Reply {
 public:
  // `deliver` receives the envelope text, exactly once.
  Reply(std::string command, std::function<void(std::string envelope)> deliver);

  void resolve(const nlohmann::json& value) const;
  // Resolves with a JSON text exactly as the command wrote it, so that the
  // page sees the members of an object in the command's order.
  void resolve_with_text(std::string json_text) const;
  void reject(const std::string& message) const;
  bool answered() const;

 private:
  struct Slot;
  std::shared_ptr<Slot> slot_;
};

}  // namespace morvane::shell
