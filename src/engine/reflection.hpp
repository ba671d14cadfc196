#pragma once
// Reflection of settings and bound methods. Each registered class describes its public fields
// (name -> member, with the class's defaults as constructed) and the public methods that UI
// controls and scene events bind to. Scene and asset files fill fields through this description,
// the class registry creates objects by class name, and copies of live objects go through it too.
//
//   KELVARON_REGISTER_CLASS(Spinner, [](auto& c) {
//     c.Field("Speed", &Spinner::Speed);
//     c.Method("Toggle", &Spinner::Toggle);
//   });
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/math.hpp"
#include "engine/object.hpp"
#include "engine/ref.hpp"
#include "engine/setting_value.hpp"

namespace kelvaron {

class Assets;
class Component;

// Resolves references while settings are read.
class SettingContext {
 public:
  virtual ~SettingContext() = default;
  // The object or component a reference names, or null with `error` set.
  virtual Object* Resolve(const SettingRef& ref, std::string& error) = 0;
  // Loads an asset of the given type by path; null with `error` set on failure.
  virtual std::shared_ptr<Object> LoadAsset(std::type_index type, const std::string& path,
                                            std::string& error) = 0;
};

// ---- Conversions between settings and field types ----
template <typename T, typename = void>
struct SettingConverter;  // specialised per supported field type

#define KELVARON_DECLARE_SETTING(TYPE)                                                     \
  template <>                                                                              \
  struct SettingConverter<TYPE> {                                                          \
    static bool Read(const SettingValue& v, TYPE& out, SettingContext&, std::string& err); \
    static SettingValue Write(const TYPE& value);                                          \
  }
KELVARON_DECLARE_SETTING(bool);
KELVARON_DECLARE_SETTING(int);
KELVARON_DECLARE_SETTING(float);
KELVARON_DECLARE_SETTING(double);
KELVARON_DECLARE_SETTING(std::string);
KELVARON_DECLARE_SETTING(Vec2);
KELVARON_DECLARE_SETTING(Vec3);
KELVARON_DECLARE_SETTING(Vec4);
KELVARON_DECLARE_SETTING(Vec2i);
KELVARON_DECLARE_SETTING(Quat);
KELVARON_DECLARE_SETTING(Color);
KELVARON_DECLARE_SETTING(Rect);
KELVARON_DECLARE_SETTING(RectI);
#undef KELVARON_DECLARE_SETTING

// Enumerations: read from their integer value, or from a name when the enum lists its names
// through `EnumNames<E>::Get()` (a vector of {name, value}).
template <typename E>
struct EnumNames {
  static std::vector<std::pair<std::string, E>> Get() { return {}; }
};

template <typename E>
struct SettingConverter<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const SettingValue& v, E& out, SettingContext&, std::string& err) {
    if (v.IsNumber()) {
      out = static_cast<E>(static_cast<int>(v.AsNumber()));
      return true;
    }
    if (v.IsString()) {
      for (auto& [name, value] : EnumNames<E>::Get())
        if (name == v.AsString()) {
          out = value;
          return true;
        }
      err = "unknown value \"" + v.AsString() + "\"";
      return false;
    }
    err = std::string("expected an enumeration value, got ") + v.KindName();
    return false;
  }
  static SettingValue Write(const E& value) { return SettingValue(static_cast<int>(value)); }
};

template <typename T>
struct SettingConverter<std::vector<T>> {
  static bool Read(const SettingValue& v, std::vector<T>& out, SettingContext& ctx,
                   std::string& err) {
    if (!v.IsList()) {
      err = std::string("expected a list, got ") + v.KindName();
      return false;
    }
    std::vector<T> items(v.AsList().size());
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!SettingConverter<T>::Read(v.AsList()[i], items[i], ctx, err)) {
        err = "[" + std::to_string(i) + "]: " + err;
        return false;
      }
    out = std::move(items);
    return true;
  }
  static SettingValue Write(const std::vector<T>& value) {
    SettingValue::List list;
    for (const auto& item : value) list.push_back(SettingConverter<T>::Write(item));
    return list;
  }
};

// References to scene objects and components: the target must exist and be of the field's type.
template <typename T>
struct SettingConverter<Ref<T>> {
  static bool Read(const SettingValue& v, Ref<T>& out, SettingContext& ctx, std::string& err) {
    if (v.IsNull()) {
      out = nullptr;
      return true;
    }
    if (!v.IsRef()) {
      err = std::string("expected a reference, got ") + v.KindName();
      return false;
    }
    Object* target = ctx.Resolve(v.AsRef(), err);
    if (!target) return false;
    T* typed = dynamic_cast<T*>(target);
    if (!typed) {
      err = "reference \"" + v.AsRef().id + "\" is not of the expected type";
      return false;
    }
    out = typed;
    return true;
  }
  static SettingValue Write(const Ref<T>& value) {
    SettingRef r;
    r.direct = value.Get();
    if (!r.direct) return SettingValue();
    return r;
  }
};

// Assets (materials, textures, meshes, templates, data assets): a path loaded by the asset type's
// loader.
template <typename A>
struct SettingConverter<std::shared_ptr<A>> {
  static bool Read(const SettingValue& v, std::shared_ptr<A>& out, SettingContext& ctx,
                   std::string& err) {
    if (v.IsNull()) {
      out = nullptr;
      return true;
    }
    std::string path;
    if (v.IsRef() && v.AsRef().direct) {
      // A live asset, as copies of objects carry them.
      out = std::dynamic_pointer_cast<A>(v.AsRef().direct->shared_from_this());
      return true;
    }
    if (v.IsString())
      path = v.AsString();
    else if (v.IsRef() && v.AsRef().kind == SettingRef::Kind::Asset)
      path = v.AsRef().id;
    else {
      err = std::string("expected an asset path, got ") + v.KindName();
      return false;
    }
    auto loaded =
        std::dynamic_pointer_cast<A>(ctx.LoadAsset(std::type_index(typeid(A)), path, err));
    if (!loaded) {
      if (err.empty()) err = path + ": not an asset of the expected type";
      return false;
    }
    out = std::move(loaded);
    return true;
  }
  static SettingValue Write(const std::shared_ptr<A>& value) {
    if (!value) return SettingValue();
    if constexpr (std::is_base_of_v<Object, A>) {
      SettingRef r;
      r.kind = SettingRef::Kind::Asset;
      r.direct = value.get();
      return r;
    } else {
      return SettingValue();
    }
  }
};

// ---- Class descriptions ----
struct FieldInfo {
  std::string name;
  std::function<bool(Reflectable&, const SettingValue&, SettingContext&, std::string&)> read;
  std::function<SettingValue(const Reflectable&)> write;
};

struct MethodInfo {
  std::string name;
  int arity = 0;  // 0 or 1
  // Calls the method; with arity 1 the argument is converted to the parameter type.
  std::function<bool(Reflectable&, const SettingValue&, std::string&)> call;
};

class ClassInfo {
 public:
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::shared_ptr<Reflectable>()> factory;     // null for abstract classes
  std::type_index baseType = std::type_index(typeid(void));  // resolved when used: static
                                                             // registration has no order
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* FindField(const std::string& field) const;
  const MethodInfo* FindMethod(const std::string& method) const;
  const ClassInfo* Base() const;
  bool IsA(const ClassInfo& other) const;
};

// Every registered class by name and by type. Filled by static registration before main. A name
// registered again takes the new description; the old one stays alive, since pointers to it may
// be held.
class ClassRegistry {
 public:
  static ClassRegistry& Get();
  ClassInfo& Add(std::string name, std::type_index type);
  const ClassInfo* Find(const std::string& name) const;
  const ClassInfo* Find(std::type_index type) const;
  template <typename T>
  const ClassInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  const ClassInfo* FindFor(const Reflectable& object) const {
    return Find(std::type_index(typeid(object)));
  }
  // Creates an instance of the named class; null when unknown or abstract.
  std::shared_ptr<Reflectable> Create(const std::string& name) const;
  std::vector<std::string> Names() const;

 private:
  std::unordered_map<std::string, std::unique_ptr<ClassInfo>> _byName;
  std::unordered_map<std::type_index, ClassInfo*> _byType;
  std::vector<std::unique_ptr<ClassInfo>> _replaced;
};

template <typename T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : _info(info) {}

  template <typename B>
  ClassBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    _info.baseType = std::type_index(typeid(B));
    return *this;
  }

  template <typename M>
  ClassBuilder& Field(const std::string& name, M T::*member) {
    FieldInfo f;
    f.name = name;
    f.read = [member](Reflectable& o, const SettingValue& v, SettingContext& ctx,
                      std::string& err) {
      return SettingConverter<M>::Read(v, static_cast<T&>(o).*member, ctx, err);
    };
    f.write = [member](const Reflectable& o) {
      return SettingConverter<M>::Write(static_cast<const T&>(o).*member);
    };
    _info.fields.push_back(std::move(f));
    return *this;
  }

  ClassBuilder& Method(const std::string& name, void (T::*method)()) {
    _info.methods.push_back({name, 0, [method](Reflectable& o, const SettingValue&, std::string&) {
                               (static_cast<T&>(o).*method)();
                               return true;
                             }});
    return *this;
  }

  template <typename A>
  ClassBuilder& Method(const std::string& name, void (T::*method)(A)) {
    using P = std::remove_cvref_t<A>;
    _info.methods.push_back(
        {name, 1, [method](Reflectable& o, const SettingValue& v, std::string& err) {
           P arg{};
           NoReferences ctx;
           if (!SettingConverter<P>::Read(v, arg, ctx, err)) return false;
           (static_cast<T&>(o).*method)(arg);
           return true;
         }});
    return *this;
  }

 private:
  struct NoReferences : SettingContext {
    Object* Resolve(const SettingRef&, std::string& error) override {
      error = "references cannot be method arguments";
      return nullptr;
    }
    std::shared_ptr<Object> LoadAsset(std::type_index, const std::string&,
                                      std::string& error) override {
      error = "assets cannot be method arguments";
      return nullptr;
    }
  };
  ClassInfo& _info;
};

// Registers T under `name`; `describe` fills fields and methods. Concrete, default-constructible
// classes get a factory.
template <typename T, typename Describe>
bool RegisterClass(const std::string& name, Describe describe) {
  ClassInfo& info = ClassRegistry::Get().Add(name, std::type_index(typeid(T)));
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    info.factory = [] { return std::static_pointer_cast<Reflectable>(std::make_shared<T>()); };
  ClassBuilder<T> builder(info);
  describe(builder);
  return true;
}

// The name of a C++ type as people read it: its registered class name, or else its C++ name
// without namespaces ("kelvaron::Spinner" -> "Spinner").
std::string TypeName(const std::type_info& type);
template <typename T>
std::string TypeName() {
  return TypeName(typeid(T));
}

// Applies settings to an object field by field; the first failure names the field.
bool ApplySettings(Reflectable& object, const ClassInfo& info, const SettingValue::Map& settings,
                   SettingContext& ctx, std::string& error);
// Calls a bound method by name with an optional argument.
bool InvokeMethod(Reflectable& object, const std::string& method, const SettingValue& argument,
                  std::string& error);

}  // namespace kelvaron

#define KELVARON_CONCAT_INNER(a, b) a##b
#define KELVARON_CONCAT(a, b) KELVARON_CONCAT_INNER(a, b)
// Registers a class under its C++ name at static initialisation.
#define KELVARON_REGISTER_CLASS(T, ...)                                 \
  namespace {                                                           \
  [[maybe_unused]] const bool KELVARON_CONCAT(_kRegistered, __LINE__) = \
      ::kelvaron::RegisterClass<T>(#T, __VA_ARGS__);                    \
  }
