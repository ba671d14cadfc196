#pragma once
// A setting's value as scene and asset files give it, independent of the file format: null, bool,
// number, string, list, map, or a reference to an object, a component or an asset file.
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kelvaron {

class Object;

struct SettingRef {
  enum class Kind { Object, Component, Asset };
  Kind kind = Kind::Object;
  std::string id;             // object or component id in the same file, or the asset path
  std::string componentType;  // for component references by object id and class name
  Object* direct = nullptr;   // set when copying live objects instead of reading a file
};

class SettingValue {
 public:
  using List = std::vector<SettingValue>;
  using Map = std::map<std::string, SettingValue>;

  SettingValue() = default;
  SettingValue(bool b) : _v(b) {}                        // NOLINT
  SettingValue(double d) : _v(d) {}                      // NOLINT
  SettingValue(int i) : _v(static_cast<double>(i)) {}    // NOLINT
  SettingValue(float f) : _v(static_cast<double>(f)) {}  // NOLINT
  SettingValue(std::string s) : _v(std::move(s)) {}      // NOLINT
  SettingValue(const char* s) : _v(std::string(s)) {}    // NOLINT
  SettingValue(List l) : _v(std::move(l)) {}             // NOLINT
  SettingValue(Map m) : _v(std::move(m)) {}              // NOLINT
  SettingValue(SettingRef r) : _v(std::move(r)) {}       // NOLINT

  bool IsNull() const { return std::holds_alternative<std::monostate>(_v); }
  bool IsBool() const { return std::holds_alternative<bool>(_v); }
  bool IsNumber() const { return std::holds_alternative<double>(_v); }
  bool IsString() const { return std::holds_alternative<std::string>(_v); }
  bool IsList() const { return std::holds_alternative<List>(_v); }
  bool IsMap() const { return std::holds_alternative<Map>(_v); }
  bool IsRef() const { return std::holds_alternative<SettingRef>(_v); }

  bool AsBool() const { return std::get<bool>(_v); }
  double AsNumber() const { return std::get<double>(_v); }
  const std::string& AsString() const { return std::get<std::string>(_v); }
  const List& AsList() const { return std::get<List>(_v); }
  const Map& AsMap() const { return std::get<Map>(_v); }
  const SettingRef& AsRef() const { return std::get<SettingRef>(_v); }
  // A short name of the kind of value, for error messages.
  const char* KindName() const;

 private:
  std::variant<std::monostate, bool, double, std::string, List, Map, SettingRef> _v;
};

}  // namespace kelvaron
