/*
 * Calls an event's listeners and converts the listener list to and from setting values. Reading
 * checks each binding's target and method up front, so a misspelled method fails at load rather
 * than at the first call. Invoking goes through the bindings in list order, then the plain
 * callbacks. Writing covers the bindings only, so callbacks added in code are not saved.
 */
#include "engine/event.hpp"

#include "core/log.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void Event::Invoke() const {
  Invoke(SettingValue());
}

void Event::Invoke(const SettingValue& value) const {
  // Copies, so that a listener may change the event it is called from.
  auto bindings = _bindings;
  auto callbacks = _callbacks;
  for (const auto& b : bindings) {
    Object* target = b.target.Get();
    // A binding whose target resolves to null is skipped without a log entry, and the rest still
    // run.
    if (!target) continue;
    // An argument stored in the binding wins over the caller's: with 5 stored, Invoke(7) passes 5.
    const SettingValue& argument = b.argument.IsNull() ? value : b.argument;
    std::string error;
    if (auto* object = dynamic_cast<SceneObject*>(target); object && b.method == "SetActive") {
      if (argument.IsBool())
        object->SetActive(argument.AsBool());
      else
        Log::Error("SetActive on '" + object->Name() + "' needs true or false");
      continue;
    }
    if (!InvokeMethod(*target, b.method, argument, error))
      Log::Error("Event listener " + b.method + " on '" + target->Name() + "' failed: " + error);
  }
  // Callbacks get the caller's value, never a binding's stored argument.
  for (const auto& callback : callbacks) callback(value);
}

bool SettingConverter<Event>::Read(const SettingValue& v, Event& out, SettingContext& ctx,
                                   std::string& err) {
  if (!v.IsList()) {
    err = std::string("expected a list of listeners, got ") + v.KindName();
    return false;
  }
  // Built aside and moved out at the end, so a bad entry leaves `out` untouched.
  Event event;
  for (std::size_t i = 0; i < v.AsList().size(); ++i) {
    const SettingValue& item = v.AsList()[i];
    // Prefixes errors with the zero-based position: the second listener reports as "[1]: ".
    const std::string where = "[" + std::to_string(i) + "]: ";
    if (!item.IsMap() || !item.AsMap().count("target") || !item.AsMap().count("method") ||
        !item.AsMap().at("method").IsString()) {
      err = where + "a listener is {\"target\": {\"ref\": ...}, \"method\": \"Name\"}";
      return false;
    }
    const auto& map = item.AsMap();
    EventBinding binding;
    Ref<Object> target;
    if (!SettingConverter<Ref<Object>>::Read(map.at("target"), target, ctx, err)) {
      err = where + err;
      return false;
    }
    binding.target = target;
    binding.method = map.at("method").AsString();
    if (map.count("argument")) binding.argument = map.at("argument");
    // Bound methods must exist on the target's class (objects only take SetActive).
    const ClassInfo* info = ClassRegistry::Get().FindFor(*target);
    bool isObject = dynamic_cast<SceneObject*>(target.Get()) != nullptr;
    if (isObject ? binding.method != "SetActive" : (!info || !info->FindMethod(binding.method))) {
      err = where + "\"" + binding.method + "\" is not a bound method of the target";
      return false;
    }
    event.AddListener(std::move(binding));
  }
  out = std::move(event);
  return true;
}

SettingValue SettingConverter<Event>::Write(const Event& value) {
  SettingValue::List list;
  for (const auto& b : value.Bindings()) {
    SettingRef r;
    r.direct = b.target.Get();
    SettingValue::Map m{{"target", r}, {"method", b.method}};
    // Left out when null; Read then leaves it unset, and the caller's value passes through again.
    if (!b.argument.IsNull()) m["argument"] = b.argument;
    list.push_back(m);
  }
  return list;
}

}  // namespace kelvaron
