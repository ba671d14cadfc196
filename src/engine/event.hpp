#pragma once
// Scene-set events: a list of bindings (target component or object, method name, optional fixed
// argument) that code raises. Raising with a value passes it to bindings without a fixed argument.
#include <functional>
#include <string>
#include <vector>

#include "engine/reflection.hpp"

namespace kelvaron {

struct EventBinding {
  Ref<Object> target;  // a component, or a scene object (then "SetActive" is the one method)
  std::string method;
  SettingValue argument;  // fixed argument; null to pass the raised value
};

class Event {
 public:
  void AddListener(EventBinding binding) { _bindings.push_back(std::move(binding)); }
  // A listener added by code; it receives the raised value (null when raised without one).
  void AddListener(std::function<void(const SettingValue&)> callback) {
    _callbacks.push_back(std::move(callback));
  }
  void RemoveAllListeners() {
    _bindings.clear();
    _callbacks.clear();
  }
  const std::vector<EventBinding>& Bindings() const { return _bindings; }
  std::size_t ListenerCount() const { return _bindings.size() + _callbacks.size(); }

  // Calls every binding whose target is alive; failures are logged as errors and skipped.
  void Invoke() const;
  void Invoke(const SettingValue& value) const;

 private:
  std::vector<EventBinding> _bindings;
  std::vector<std::function<void(const SettingValue&)>> _callbacks;
};

template <>
struct SettingConverter<Event> {
  static bool Read(const SettingValue& v, Event& out, SettingContext& ctx, std::string& err);
  static SettingValue Write(const Event& value);
};

}  // namespace kelvaron
