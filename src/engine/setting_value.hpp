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
  SettingValue(bool b) : v_(b) {}                        // NOLINT
  SettingValue(double d) : v_(d) {}                      // NOLINT
  SettingValue(int i) : v_(static_cast<double>(i)) {}    // NOLINT
  SettingValue(float f) : v_(static_cast<double>(f)) {}  // NOLINT
  SettingValue(std::string s) : v_(std::move(s)) {}      // NOLINT
  SettingValue(const char* s) : v_(std::string(s)) {}    // NOLINT
  SettingValue(List l) : v_(std::move(l)) {}             // NOLINT
  SettingValue(Map m) : v_(std::move(m)) {}              // NOLINT
  SettingValue(SettingRef r) : v_(std::move(r)) {}       // NOLINT

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsBool() const { return std::holds_alternative<bool>(v_); }
  bool IsNumber() const { return std::holds_alternative<double>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsList() const { return std::holds_alternative<List>(v_); }
  bool IsMap() const { return std::holds_alternative<Map>(v_); }
  bool IsRef() const { return std::holds_alternative<SettingRef>(v_); }

  bool AsBool() const { return std::get<bool>(v_); }
  double AsNumber() const { return std::get<double>(v_); }
  const std::string& AsString() const { return std::get<std::string>(v_); }
  const List& AsList() const { return std::get<List>(v_); }
  const Map& AsMap() const { return std::get<Map>(v_); }
  const SettingRef& AsRef() const { return std::get<SettingRef>(v_); }
  // A short name of the kind of value, for error messages.
  const char* KindName() const;

 private:
  std::variant<std::monostate, bool, double, std::string, List, Map, SettingRef> v_;
};

}  // namespace kelvaron
