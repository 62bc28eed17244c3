// What a command body, a set-up step or an event handler may reach of the
// running application: its managed state (one value per type) and the
// events it sends to the page. Free of any GUI dependency, so that the
// host's logic can be exercised without a display.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace morvane::shell {

using Json = nlohmann::json;

// Delivers a native event to the page; callable from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

class StateRegistry {
 public:
  // Registering a second value of one type is a programming error and ends
  // the process.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    insert(std::type_index(typeid(T)), typeid(T).name(), std::move(value));
  }

  template <class T>
  T* find() const {
    return static_cast<T*>(lookup(std::type_index(typeid(T))));
  }

 private:
  void insert(std::type_index type, const char* name, std::shared_ptr<void> value);
  void* lookup(std::type_index type) const;

  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

class AppHandle {
 public:
  AppHandle(std::shared_ptr<StateRegistry> states, std::shared_ptr<EventSink> events)
      : states_(std::move(states)), events_(std::move(events)) {}

  // The managed value of type T; a type never registered ends the process,
  // since every caller relies on state registered before the app was built.
  template <class T>
  T& state() const {
    T* value = states_->find<T>();
    if (value == nullptr) missing_state(typeid(T).name());
    return *value;
  }

  template <class T>
  T* try_state() const {
    return states_->find<T>();
  }

  void emit(std::string_view event, const Json& payload) const { events_->emit(event, payload); }

 private:
  [[noreturn]] static void missing_state(const char* type_name);

  std::shared_ptr<StateRegistry> states_;
  std::shared_ptr<EventSink> events_;
};

// Ends the process after a one-line message on standard error.
[[noreturn]] void fatal(std::string_view message);

}  // namespace morvane::shell
