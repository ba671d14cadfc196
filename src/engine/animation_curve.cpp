/*
 * Keeps keyframes sorted by time, evaluates the curve between them and converts curves to and from
 * scene settings. Constructors, factories and the settings reader all insert through AddKey, so
 * the order and the unique times that Evaluate's binary search needs are set up in one place.
 */
#include "engine/animation_curve.hpp"

#include <algorithm>
#include <cmath>

namespace kelvaron {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
  for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero, so the slope is 0; the second key then replaces the first
  // and the curve holds v1.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

int AnimationCurve::AddKey(const Keyframe& key) {
  // Finds the first key not earlier than the new one, which is either the key to replace or the
  // place to insert before.
  auto at = std::lower_bound(_keys.begin(), _keys.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (at != _keys.end() && at->time == key.time) {
    *at = key;
  } else {
    at = _keys.insert(at, key);
  }
  return static_cast<int>(at - _keys.begin());
}

float AnimationCurve::Evaluate(float time) const {
  if (_keys.empty()) return 0.0f;
  // NaN fails both end checks below and would send the search past the last key.
  if (std::isnan(time)) return _keys.front().value;
  if (time <= _keys.front().time) return _keys.front().value;
  if (time >= _keys.back().time) return _keys.back().value;
  // The end checks leave a time strictly inside the curve, so a key exists on both sides and the
  // span is not zero.
  auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  const float span = b.time - a.time;
  const float u = (time - a.time) / span;
  const float u2 = u * u, u3 = u2 * u;
  // Cubic Hermite basis; the slopes are per unit of time, so they scale by the span.
  const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
  const float h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  // Linear(0, 0, 2, 4) at time 1 has span 2, u 0.5 and slopes 2: 0 + 0.5 + 2 - 0.5 = 2.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

bool SettingConverter<AnimationCurve>::Read(const SettingValue& v, AnimationCurve& out,
                                            SettingContext&, std::string& err) {
  const SettingValue* list = &v;
  if (v.IsMap()) {
    auto it = v.AsMap().find("keys");
    if (it == v.AsMap().end()) {
      err = "expected a curve with \"keys\"";
      return false;
    }
    list = &it->second;
  }
  if (!list->IsList()) {
    err = std::string("expected a list of curve keys, got ") + list->KindName();
    return false;
  }
  std::vector<Keyframe> keys;
  for (std::size_t i = 0; i < list->AsList().size(); ++i) {
    const SettingValue& key = list->AsList()[i];
    const bool sized = key.IsList() && (key.AsList().size() == 2 || key.AsList().size() == 4);
    bool numbers = sized;
    if (sized)
      for (const SettingValue& n : key.AsList())
        numbers = numbers && n.IsNumber() && std::isfinite(n.AsNumber());
    if (!numbers) {
      err = "[" + std::to_string(i) +
            "]: expected [time, value] or [time, value, inSlope, outSlope] of finite numbers, got " +
            key.KindName();
      return false;
    }
    const auto& n = key.AsList();
    Keyframe k{float(n[0].AsNumber()), float(n[1].AsNumber()), 0, 0};
    if (n.size() == 4) {
      k.inTangent = float(n[2].AsNumber());
      k.outTangent = float(n[3].AsNumber());
    }
    keys.push_back(k);
  }
  // Assigned only after every key has passed, so a failed read leaves the caller's curve as it
  // was.
  out = AnimationCurve(std::move(keys));
  return true;
}

SettingValue SettingConverter<AnimationCurve>::Write(const AnimationCurve& value) {
  SettingValue::List keys;
  for (const Keyframe& k : value.Keys())
    keys.push_back(SettingValue::List{k.time, k.value, k.inTangent, k.outTangent});
  return keys;
}

}  // namespace kelvaron
