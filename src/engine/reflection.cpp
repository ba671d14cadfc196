/*
 * Converts untyped setting values to typed ones and back, and keeps the registry through which
 * classes, fields and methods are found by name. ApplySettings resolves each setting with
 * FindField, which climbs from the class to its bases, and lets the field's read function store
 * the value or explain why it cannot. The converters for vectors, colours and rectangles share
 * ReadNumbers and fill a local array first, so a rejected value leaves the target as it was. A
 * class refers to its base by type, and the registry resolves that at each lookup.
 */
#include "engine/reflection.hpp"

#include <cxxabi.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "core/math_ops.hpp"

namespace kelvaron {

// ---- Scalar and vector conversions ----
namespace {

// Hands `ok` back and writes the message only on failure, so a caller can test and report in one
// expression.
bool Expect(bool ok, const SettingValue& v, const char* what, std::string& err) {
  if (!ok) err = std::string("expected ") + what + ", got " + v.KindName();
  return ok;
}

// A number a float field can hold: finite doubles beyond float range (1e39) would turn into
// infinity. Infinity itself is let through: it only arrives from a live field being copied.
bool ReadFloat(const SettingValue& v, float& out, std::string& err) {
  const double d = v.AsNumber();
  // NaN is not finite either, so it skips the range test and is passed on like infinity.
  if (std::isfinite(d) && std::abs(d) > double(std::numeric_limits<float>::max())) {
    std::ostringstream text;
    text << "expected a number a float can hold, got " << d;
    err = text.str();
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

// Reads a fixed-size list of numbers, or a map with the given component names.
template <std::size_t N>
bool ReadNumbers(const SettingValue& v, const char* const (&names)[N], float (&out)[N],
                 std::size_t minimum, const char* what, std::string& err) {
  // Components from `minimum` on are optional and keep what the caller put in `out`: the colour
  // [1, 0, 0] leaves alpha at its preset 1. On failure `out` may be partly filled, which is why
  // callers pass a temporary.
  if (v.IsList()) {
    const auto& list = v.AsList();
    if (list.size() < minimum || list.size() > N) {
      err = std::string("expected ") + what + ", got a list of " + std::to_string(list.size());
      return false;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i].IsNumber()) return Expect(false, v, what, err);
      if (!ReadFloat(list[i], out[i], err)) return false;
    }
    return true;
  }
  if (v.IsMap()) {
    const auto& map = v.AsMap();
    for (std::size_t i = 0; i < N; ++i) {
      auto it = map.find(names[i]);
      if (it == map.end()) {
        // The position in `names` decides what is required: with a minimum of 3, a colour map may
        // lack "a" but not "b".
        if (i < minimum) return Expect(false, v, what, err);
        continue;
      }
      if (!it->second.IsNumber()) return Expect(false, v, what, err);
      if (!ReadFloat(it->second, out[i], err)) return false;
    }
    // The loop above looks only for known names, so this pass catches the extra ones. A "w" is
    // accepted in a rotation but refused in a 3-vector.
    for (auto& [key, value] : map) {
      bool known = false;
      for (auto* n : names) known |= key == n;
      if (!known) {
        err = "unknown component \"" + key + "\" in " + what;
        return false;
      }
    }
    return true;
  }
  return Expect(false, v, what, err);
}

// The order of these names is the order of the array slots that the converters read, so it must
// match the list form.
constexpr const char* kXyzw[] = {"x", "y", "z", "w"};
constexpr const char* kXy[] = {"x", "y"};
constexpr const char* kXyz[] = {"x", "y", "z"};
constexpr const char* kRgba[] = {"r", "g", "b", "a"};
constexpr const char* kRect[] = {"x", "y", "width", "height"};

}  // namespace

bool SettingConverter<bool>::Read(const SettingValue& v, bool& out, SettingContext&,
                                  std::string& err) {
  if (!Expect(v.IsBool(), v, "true or false", err)) return false;
  out = v.AsBool();
  return true;
}
SettingValue SettingConverter<bool>::Write(const bool& value) {
  return value;
}

bool SettingConverter<int>::Read(const SettingValue& v, int& out, SettingContext&,
                                 std::string& err) {
  if (!Expect(v.IsNumber(), v, "an integer", err)) return false;
  double d = v.AsNumber();
  // Both tests come before the cast because converting a double outside int's range is undefined.
  // 3.0 passes, while 3.5 and 3e9 are refused; NaN fails the first test since it equals nothing,
  // and infinity fails the second.
  if (d != std::floor(d) || std::abs(d) > 2147483647.0) return Expect(false, v, "an integer", err);
  out = static_cast<int>(d);
  return true;
}
SettingValue SettingConverter<int>::Write(const int& value) {
  return value;
}

bool SettingConverter<float>::Read(const SettingValue& v, float& out, SettingContext&,
                                   std::string& err) {
  if (!Expect(v.IsNumber(), v, "a number", err)) return false;
  return ReadFloat(v, out, err);
}
SettingValue SettingConverter<float>::Write(const float& value) {
  return value;
}

bool SettingConverter<double>::Read(const SettingValue& v, double& out, SettingContext&,
                                    std::string& err) {
  if (!Expect(v.IsNumber(), v, "a number", err)) return false;
  out = v.AsNumber();
  return true;
}
SettingValue SettingConverter<double>::Write(const double& value) {
  return value;
}

bool SettingConverter<std::string>::Read(const SettingValue& v, std::string& out, SettingContext&,
                                         std::string& err) {
  if (!Expect(v.IsString(), v, "a string", err)) return false;
  out = v.AsString();
  return true;
}
SettingValue SettingConverter<std::string>::Write(const std::string& value) {
  return value;
}

bool SettingConverter<Vec2>::Read(const SettingValue& v, Vec2& out, SettingContext&,
                                  std::string& err) {
  float n[2] = {0, 0};
  if (!ReadNumbers(v, kXy, n, 2, "a 2-vector", err)) return false;
  out = {n[0], n[1]};
  return true;
}
SettingValue SettingConverter<Vec2>::Write(const Vec2& value) {
  return SettingValue::List{value.x, value.y};
}

bool SettingConverter<Vec3>::Read(const SettingValue& v, Vec3& out, SettingContext&,
                                  std::string& err) {
  float n[3] = {0, 0, 0};
  if (!ReadNumbers(v, kXyz, n, 3, "a 3-vector", err)) return false;
  out = {n[0], n[1], n[2]};
  return true;
}
SettingValue SettingConverter<Vec3>::Write(const Vec3& value) {
  return SettingValue::List{value.x, value.y, value.z};
}

bool SettingConverter<Vec4>::Read(const SettingValue& v, Vec4& out, SettingContext&,
                                  std::string& err) {
  float n[4] = {0, 0, 0, 0};
  if (!ReadNumbers(v, kXyzw, n, 4, "a 4-vector", err)) return false;
  out = {n[0], n[1], n[2], n[3]};
  return true;
}
SettingValue SettingConverter<Vec4>::Write(const Vec4& value) {
  return SettingValue::List{value.x, value.y, value.z, value.w};
}

bool SettingConverter<Vec2i>::Read(const SettingValue& v, Vec2i& out, SettingContext&,
                                   std::string& err) {
  float n[2] = {0, 0};
  if (!ReadNumbers(v, kXy, n, 2, "a 2-vector of integers", err)) return false;
  // Whole numbers written as 2.0 are accepted, but 1.5 is refused rather than cut to 1.
  if (n[0] != std::floor(n[0]) || n[1] != std::floor(n[1]))
    return Expect(false, v, "a 2-vector of integers", err);
  out = {static_cast<int>(n[0]), static_cast<int>(n[1])};
  return true;
}
SettingValue SettingConverter<Vec2i>::Write(const Vec2i& value) {
  return SettingValue::List{value.x, value.y};
}

// Rotations: Euler angles in degrees [x, y, z], or a quaternion [x, y, z, w].
bool SettingConverter<Quat>::Read(const SettingValue& v, Quat& out, SettingContext&,
                                  std::string& err) {
  float n[4] = {0, 0, 0, 1};
  if (!ReadNumbers(v, kXyzw, n, 3, "a rotation (Euler angles or a quaternion)", err)) return false;
  // ReadNumbers accepts three or four components here, so their number picks the meaning: [0, 90,
  // 0] is Euler angles and [0, 0, 0, 1] a quaternion. In a map the presence of "w" decides.
  bool quaternion = (v.IsList() && v.AsList().size() == 4) || (v.IsMap() && v.AsMap().count("w"));
  // The constructor takes w first although settings store it last, hence n[3] in front.
  // Normalizing lets a scaled quaternion through: [0, 0, 0, 2] becomes the identity rotation.
  out = quaternion ? math::Normalize(Quat(n[3], n[0], n[1], n[2])) : math::Euler(n[0], n[1], n[2]);
  return true;
}
SettingValue SettingConverter<Quat>::Write(const Quat& value) {
  // Four numbers are written so that reading them back takes the quaternion branch; three would be
  // read as angles.
  return SettingValue::List{value.x, value.y, value.z, value.w};
}

bool SettingConverter<Color>::Read(const SettingValue& v, Color& out, SettingContext&,
                                   std::string& err) {
  // Alpha starts at 1, so a colour given by three numbers is opaque.
  float n[4] = {0, 0, 0, 1};
  if (!ReadNumbers(v, kRgba, n, 3, "a colour [r, g, b(, a)]", err)) return false;
  out = {n[0], n[1], n[2], n[3]};
  return true;
}
SettingValue SettingConverter<Color>::Write(const Color& value) {
  return SettingValue::List{value.r, value.g, value.b, value.a};
}

bool SettingConverter<Rect>::Read(const SettingValue& v, Rect& out, SettingContext&,
                                  std::string& err) {
  float n[4] = {0, 0, 0, 0};
  if (!ReadNumbers(v, kRect, n, 4, "a rectangle [x, y, width, height]", err)) return false;
  out = {n[0], n[1], n[2], n[3]};
  return true;
}
SettingValue SettingConverter<Rect>::Write(const Rect& value) {
  return SettingValue::List{value.x, value.y, value.width, value.height};
}

bool SettingConverter<RectI>::Read(const SettingValue& v, RectI& out, SettingContext&,
                                   std::string& err) {
  float n[4] = {0, 0, 0, 0};
  if (!ReadNumbers(v, kRect, n, 4, "a rectangle [x, y, width, height]", err)) return false;
  out = {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
         static_cast<int>(n[3])};
  return true;
}
SettingValue SettingConverter<RectI>::Write(const RectI& value) {
  return SettingValue::List{value.x, value.y, value.width, value.height};
}

// ---- Classes ----

const ClassInfo* ClassInfo::Base() const {
  // The type void marks a class without a base. A base that is not registered also gives null, so
  // walks up the hierarchy end there.
  if (baseType == std::type_index(typeid(void))) return nullptr;
  return ClassRegistry::Get().Find(baseType);
}

const FieldInfo* ClassInfo::FindField(const std::string& field) const {
  // The nearest class wins: a field found in the derived class hides one of the same name in its
  // base.
  for (const ClassInfo* k = this; k; k = k->Base())
    for (const auto& f : k->fields)
      if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* ClassInfo::FindMethod(const std::string& method) const {
  for (const ClassInfo* k = this; k; k = k->Base())
    for (const auto& m : k->methods)
      if (m.name == method) return &m;
  return nullptr;
}

bool ClassInfo::IsA(const ClassInfo& other) const {
  // Compares addresses, not names, so a ClassInfo that was replaced in the registry does not match
  // its successor. A class counts as being itself.
  for (const ClassInfo* k = this; k; k = k->Base())
    if (k == &other) return true;
  return false;
}

ClassRegistry& ClassRegistry::Get() {
  // Built on the first call, so code that registers classes during static initialisation finds it
  // ready whatever the order of the source files.
  static ClassRegistry registry;
  return registry;
}

ClassInfo& ClassRegistry::Add(std::string name, std::type_index type) {
  auto info = std::make_unique<ClassInfo>();
  info->name = name;
  info->type = type;
  // Stays valid after `info` is moved into the map, since only the pointer moves; the caller can
  // go on filling in the entry.
  ClassInfo& ref = *info;
  if (auto old = _byName.find(name); old != _byName.end()) {
    // Unmaps the old type only if it still leads to the old entry, as another name may have
    // claimed that type since. This has to happen before the new mapping is made: when the type is
    // the same, erasing afterwards would remove the new entry.
    if (_byType[old->second->type] == old->second.get()) _byType.erase(old->second->type);
    // The replaced entry is kept alive because pointers to it may have been handed out by Find.
    _replaced.push_back(std::move(old->second));
  }
  _byType[type] = &ref;
  _byName[name] = std::move(info);
  return ref;
}

const ClassInfo* ClassRegistry::Find(const std::string& name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second.get();
}

const ClassInfo* ClassRegistry::Find(std::type_index type) const {
  auto it = _byType.find(type);
  return it == _byType.end() ? nullptr : it->second;
}

std::shared_ptr<Reflectable> ClassRegistry::Create(const std::string& name) const {
  const ClassInfo* info = Find(name);
  // Null stands for an unknown name and for a class registered without a factory alike.
  return info && info->factory ? info->factory() : nullptr;
}

std::vector<std::string> ClassRegistry::Names() const {
  std::vector<std::string> names;
  for (auto& [name, info] : _byName) names.push_back(name);
  // Sorting makes the result independent of the map's own order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TypeName(const std::type_info& type) {
  if (const ClassInfo* info = ClassRegistry::Get().Find(std::type_index(type))) return info->name;
  int status = 0;
  // The demangler allocates its result with malloc, so the text is copied into a string before it
  // is freed. On failure the raw type name is used, and freeing null does nothing.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Drop namespaces, but not the "::" inside template arguments.
  std::size_t cut = 0;
  int depth = 0;
  // Remembers the position after the last "::" outside angle brackets:
  // "std::vector<kelvaron::Vec3>" becomes "vector<kelvaron::Vec3>". Without the depth count the
  // cut would fall inside the brackets and leave "Vec3>".
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<')
      ++depth;
    else if (name[i] == '>')
      --depth;
    else if (depth == 0 && name[i] == ':' && name[i + 1] == ':')
      cut = i + 2;
  }
  return name.substr(cut);
}

bool ApplySettings(Reflectable& object, const ClassInfo& info, const SettingValue::Map& settings,
                   SettingContext& ctx, std::string& error) {
  // Stops at the first setting that fails; those applied before it keep their new values.
  for (const auto& [name, value] : settings) {
    const FieldInfo* field = info.FindField(name);
    if (!field) {
      error = name + ": " + info.name + " has no setting \"" + name + "\"";
      return false;
    }
    std::string err;
    if (!field->read(object, value, ctx, err)) {
      error = name + ": " + err;
      return false;
    }
  }
  return true;
}

bool InvokeMethod(Reflectable& object, const std::string& method, const SettingValue& argument,
                  std::string& error) {
  const ClassInfo* info = ClassRegistry::Get().FindFor(object);
  const MethodInfo* m = info ? info->FindMethod(method) : nullptr;
  // An unregistered class and an unknown method end in the same message. Methods of registered
  // bases are found too, because FindMethod climbs the hierarchy.
  if (!m) {
    error = "no bound method \"" + method + "\" on " + object.ClassName();
    return false;
  }
  return m->call(object, argument, error);
}

}  // namespace kelvaron
