/*
 * Turns JSON scene, template and data asset files into live engine objects, and copies existing
 * object hierarchies. Scenes, templates and clones all go through trees of ObjectDescription,
 * filled either from JSON or from live objects, which a builder then turns into objects. The
 * builder works in two passes: it first creates the objects and records their ids, then applies
 * the settings, so a reference may name something that comes later. Failures inside travel as
 * FileError exceptions, and the entry points turn them into an error string or a log line. Data
 * assets skip the descriptions and are filled straight from their JSON.
 */
#include "engine/scene_file.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "core/result.hpp"
#include "engine/data_asset.hpp"
#include "engine/engine.hpp"
#include "engine/json_file.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

using Json = nlohmann::json;

// `where` fields hold the file and the JSON pointer of the place a description was read from.
struct ComponentDescription {
  std::string type;
  std::string id;
  bool enabled = true;
  // Values as read, with references still unresolved; they are looked up in Builder::Finish.
  SettingValue::Map settings;
  std::string where;
  // Set only when a live component is being copied, so that references to it can be redirected to
  // the copy.
  const Component* original = nullptr;
};

// The initial values here are what an object gets when its file leaves a key out, unless a
// template supplied another value first.
struct ObjectDescription {
  std::string id;
  std::string name = "Object";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{0.0f};
  // Quat takes w first, so this is the identity rotation.
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1.0f};
  std::vector<ComponentDescription> components;
  std::vector<ObjectDescription> children;
  std::string where;
  const SceneObject* original = nullptr;
  // A copy of a template placed by another file. The template's own ids (its root's
  // `templateRootId`, and those of its first `templateComponents` components and
  // `templateChildren` children) form a scope of their own; `id` and what the placing file adds
  // belong to the placing file.
  bool templateCopy = false;
  std::string templateRootId;
  // Counts that split the lists in two: with templateComponents 2 and three components, indices 0
  // and 1 use the template's ids and index 2 uses those of the placing file.
  std::size_t templateComponents = 0;
  std::size_t templateChildren = 0;
};

ObjectTemplate::ObjectTemplate(std::shared_ptr<const ObjectDescription> description,
                               std::string path)
    : _description(std::move(description)), _path(std::move(path)) {
  // Reads through the description, so it must not be null. The template is named after its root
  // object, not after its file.
  SetName(_description->name);
}

namespace {

// A failure while reading or building a file; the message names the file and the place in it.
struct FileError {
  std::string message;
};

std::string Place(const std::string& file, const std::string& pointer) {
  return pointer.empty() ? file : file + ": " + pointer;
}

// Being noreturn, it lets callers use it as a guard and carry on below without an else branch or a
// dummy return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw FileError{where + ": " + what};
}

Result<Json> ReadJson(const std::filesystem::path& path) {
  return json::ReadFile(path);
}

// The string under `key`, or `fallback` when it is missing or not a string.
std::string StringOr(const Json& j, const char* key, const std::string& fallback) {
  if (!j.is_object()) return fallback;
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Converts JSON to a setting value without knowing the field's type, recursing into lists and
// objects. Integers become doubles as well, and null becomes an empty value; whether the result
// suits the field is decided when it is read into the component.
SettingValue ToSetting(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return {};
    case Json::value_t::boolean:
      return j.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return j.get<double>();
    case Json::value_t::string:
      return j.get<std::string>();
    case Json::value_t::array: {
      SettingValue::List list;
      for (const auto& item : j) list.push_back(ToSetting(item));
      return list;
    }
    case Json::value_t::object: {
      // An object with a string "ref" is taken as a reference even if it has other keys, whereas
      // "asset" counts only when it is the sole key. Anything else with an "asset" key stays a
      // plain map.
      if (j.contains("ref") && j["ref"].is_string()) {
        SettingRef r;
        r.id = j["ref"].get<std::string>();
        if (j.contains("component") && j["component"].is_string()) {
          r.kind = SettingRef::Kind::Component;
          r.componentType = j["component"].get<std::string>();
        }
        return r;
      }
      if (j.contains("asset") && j["asset"].is_string() && j.size() == 1) {
        SettingRef r;
        r.kind = SettingRef::Kind::Asset;
        r.id = j["asset"].get<std::string>();
        return r;
      }
      SettingValue::Map map;
      for (auto it = j.begin(); it != j.end(); ++it) map[it.key()] = ToSetting(it.value());
      return map;
    }
    default:
      return {};
  }
}

// Needs exactly three entries. A bad one is reported with its index added to the place, such as
// "/position/1" for the second number.
Vec3 ReadVec3(const Json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 3) Fail(where, "expected a list of 3 numbers");
  Vec3 v;
  for (int i = 0; i < 3; ++i)
    if (!json::ReadFloat(j[i], v[i]))
      Fail(where + "/" + std::to_string(i),
           "expected a number a float can hold, got " + json::Describe(j[i]));
  return v;
}

// Reads object descriptions from a scene or template file. Classes and setting names are checked
// here; setting values and references when the objects are built.
class DescriptionReader {
 public:
  DescriptionReader(Assets& assets, std::string file) : _assets(assets), _file(std::move(file)) {}

  ObjectDescription ReadObject(const Json& j, const std::string& pointer) {
    const std::string where = Place(_file, pointer);
    if (!j.is_object()) Fail(where, "expected an object");
    static const char* kKeys[] = {"id",         "name",     "tag",      "layer",
                                  "active",     "position", "rotation", "scale",
                                  "components", "children", "template"};
    // An unknown key is an error, so a misspelt "positon" stops the load instead of silently
    // leaving the default in place.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find_if(std::begin(kKeys), std::end(kKeys),
                       [&](const char* k) { return it.key() == k; }) == std::end(kKeys))
        Fail(where, "unknown key \"" + it.key() + "\"");
    ObjectDescription d;
    // The template must be read before the other keys, because its description becomes the
    // starting point: scalar keys below override its values, while components and children are
    // appended after its own.
    if (j.contains("template")) {
      d = ReadTemplate(j["template"], pointer + "/template");
      d.templateCopy = true;
      d.templateRootId = d.id;
      // The template root's id moves to templateRootId so that it does not leak into the placing
      // file's ids. If the placing file gives no "id", the copy has none there.
      d.id.clear();
      d.templateComponents = d.components.size();
      d.templateChildren = d.children.size();
    }
    // Only the root's place changes to the placing file; components and children from the template
    // still point to the template file in error messages.
    d.where = where;
    d.id = String(j, "id", pointer, d.id);
    d.name = String(j, "name", pointer, d.name);
    d.tag = String(j, "tag", pointer, d.tag);
    if (j.contains("layer")) {
      // Numbers written with a fraction, such as 1.0, are refused too, since JSON parsing stores
      // them as floats.
      if (!j["layer"].is_number_integer())
        Fail(Place(_file, pointer + "/layer"), "expected an integer");
      d.layer = j["layer"].get<int>();
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean())
        Fail(Place(_file, pointer + "/active"), "expected true or false");
      d.active = j["active"].get<bool>();
    }
    if (j.contains("position"))
      d.position = ReadVec3(j["position"], Place(_file, pointer + "/position"));
    if (j.contains("scale")) d.scale = ReadVec3(j["scale"], Place(_file, pointer + "/scale"));
    if (j.contains("rotation")) d.rotation = ReadRotation(j["rotation"], pointer + "/rotation");
    if (j.contains("components")) {
      const Json& list = j["components"];
      if (!list.is_array()) Fail(Place(_file, pointer + "/components"), "expected a list");
      for (std::size_t i = 0; i < list.size(); ++i)
        d.components.push_back(
            ReadComponent(list[i], pointer + "/components/" + std::to_string(i)));
    }
    if (j.contains("children")) {
      const Json& list = j["children"];
      if (!list.is_array()) Fail(Place(_file, pointer + "/children"), "expected a list");
      for (std::size_t i = 0; i < list.size(); ++i)
        d.children.push_back(ReadObject(list[i], pointer + "/children/" + std::to_string(i)));
    }
    return d;
  }

 private:
  // A missing key yields the fallback, but a value of the wrong type fails, unlike StringOr, which
  // ignores it.
  std::string String(const Json& j, const char* key, const std::string& pointer,
                     const std::string& fallback) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_string()) Fail(Place(_file, pointer + "/" + key), "expected a string");
    return j[key].get<std::string>();
  }

  // The length of the list picks the form: four numbers are a quaternion, three are Euler angles,
  // and other lengths fail.
  Quat ReadRotation(const Json& j, const std::string& pointer) {
    const std::string where = Place(_file, pointer);
    if (j.is_array() && j.size() == 4) {
      float q[4];
      for (int i = 0; i < 4; ++i)
        if (!json::ReadFloat(j[i], q[i]))
          Fail(where + "/" + std::to_string(i),
               "expected 3 Euler angles or a quaternion [x, y, z, w], got " +
                   json::Describe(j[i]));
      // The file order is x, y, z, w but the constructor wants w first, hence q[3] at the front.
      // Normalizing makes up for values rounded in the file.
      return math::Normalize(Quat(q[3], q[0], q[1], q[2]));
    }
    if (!j.is_array() || j.size() != 3)
      Fail(where, "expected 3 Euler angles or a quaternion [x, y, z, w]");
    return math::Euler(ReadVec3(j, where));
  }

  // Checks that the class is registered and that each setting names one of its fields, so such
  // mistakes surface before an object exists. Whether the class can be created, and whether values
  // fit, is found out by the builder.
  ComponentDescription ReadComponent(const Json& j, const std::string& pointer) {
    const std::string where = Place(_file, pointer);
    if (!j.is_object()) Fail(where, "expected an object");
    ComponentDescription c;
    c.where = where;
    if (!j.contains("type") || !j["type"].is_string())
      Fail(where, "a component needs a \"type\" naming its class");
    c.type = j["type"].get<std::string>();
    const ClassInfo* info = ClassRegistry::Get().Find(c.type);
    if (!info) Fail(Place(_file, pointer + "/type"), "unknown component class \"" + c.type + "\"");
    c.id = String(j, "id", pointer, "");
    if (j.contains("enabled")) {
      if (!j["enabled"].is_boolean())
        Fail(Place(_file, pointer + "/enabled"), "expected true or false");
      c.enabled = j["enabled"].get<bool>();
    }
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "type" && it.key() != "id" && it.key() != "enabled" && it.key() != "settings")
        Fail(where, "unknown key \"" + it.key() + "\"");
    if (j.contains("settings")) {
      const Json& settings = j["settings"];
      if (!settings.is_object()) Fail(Place(_file, pointer + "/settings"), "expected an object");
      for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (!info->FindField(it.key()))
          Fail(Place(_file, pointer + "/settings/" + it.key()),
               c.type + " has no setting \"" + it.key() + "\"");
        c.settings[it.key()] = ToSetting(it.value());
      }
    }
    return c;
  }

  // Returns a copy of the description, so the overrides ReadObject applies to it stay out of the
  // loaded template and out of other placements.
  ObjectDescription ReadTemplate(const Json& j, const std::string& pointer) {
    const std::string where = Place(_file, pointer);
    if (!j.is_string()) Fail(where, "expected a template path");
    std::string error;
    // Loading a template can come back to ReadObject through kTemplateLoader, which keeps the
    // stack that detects cycles and limits the depth.
    auto t = _assets.Load<ObjectTemplate>(j.get<std::string>(), &error);
    if (!t) Fail(where, error);
    return t->Description();
  }

  Assets& _assets;
  std::string _file;
};

}  // namespace

// Builds objects from descriptions under an inactive staging object, so that no hook runs and
// nothing is left behind when a description turns out to be bad; the finished hierarchy is then
// moved to its place and activated, which creates and enables its components.
class SceneFile::Builder : public SettingContext {
 public:
  // The staging object is made inactive before anything is put under it. The first scope, added
  // here, is the file's own; Build and Resolve rely on it being at the front.
  Builder(Engine& engine, Scene* scene) : _engine(engine) {
    _staging = engine.CreateObject("(building)", scene);
    _staging->SetActive(false);
    _scopes.push_back(std::make_unique<Scope>());
  }
  // After a successful Finish the roots have moved away and only the empty staging object goes.
  // When an exception unwinds the builder, the partly built objects under it go too.
  ~Builder() override { _engine.DestroyImmediate(_staging); }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // Can be called several times before one Finish, and the roots then share the file's id scope.
  // The description must outlive Finish, because the pending entries point into it.
  SceneObject* Build(const ObjectDescription& d) {
    SceneObject* root = Create(d, _staging->GetTransform(), *_scopes.front());
    _roots.push_back(root);
    return root;
  }

  // Applies the settings (throwing FileError on the first bad one), then places the objects.
  void Finish(Transform* parent) {
    // Runs once all roots exist, so a setting on the first object can refer to the last one.
    for (const Pending& p : _pending) {
      const ClassInfo* info = ClassRegistry::Get().FindFor(*p.component);
      // Selects the ids that Resolve searches while this component's fields are read, since
      // reading a field may call back through the context passed to it.
      _scope = p.scope;
      for (const auto& [name, value] : p.description->settings) {
        const std::string where = p.description->where + "/settings/" + name;
        const FieldInfo* field = info ? info->FindField(name) : nullptr;
        if (!field) Fail(where, p.description->type + " has no setting \"" + name + "\"");
        std::string error;
        if (!field->read(*p.component, value, *this, error)) Fail(where, error);
      }
    }
    _scope = nullptr;
    // Reached only when all the settings were accepted; a failure above leaves the objects under
    // staging for the destructor.
    PlaceBuilt(_engine, _roots, parent);
    _roots.clear();
  }

  Object* Resolve(const SettingRef& ref, std::string& error) override {
    // A direct reference carries a pointer instead of an id. If its target was copied in this
    // build, the copy takes its place; otherwise the original is kept. Cloning A with a component
    // that targets its child B yields a target of the new B, while a target outside A stays the
    // same.
    if (ref.direct) {
      auto it = _remap.find(ref.direct);
      return it != _remap.end() ? it->second : ref.direct;
    }
    if (ref.kind == SettingRef::Kind::Asset) {
      error = "an asset cannot stand where an object is expected";
      return nullptr;
    }
    const Scope& ids = _scope ? *_scope : *_scopes.front();
    auto it = ids.find(ref.id);
    if (it == ids.end()) {
      error = "reference \"" + ref.id + "\" names nothing in this file";
      return nullptr;
    }
    // Component ids share the table with object ids, so a plain reference may yield either; with a
    // component type, the id must name an object.
    if (ref.kind == SettingRef::Kind::Object) return it->second;
    auto* object = dynamic_cast<SceneObject*>(it->second);
    if (!object) {
      error = "reference \"" + ref.id + "\" with a component type must name an object";
      return nullptr;
    }
    const ClassInfo* wanted = ClassRegistry::Get().Find(ref.componentType);
    if (!wanted) {
      error = "unknown component class \"" + ref.componentType + "\"";
      return nullptr;
    }
    // The first component in the object's order wins when several match, and a class derived from
    // the wanted one counts as a match.
    for (auto& c : object->Components()) {
      const ClassInfo* info = ClassRegistry::Get().FindFor(*c);
      if (info && info->IsA(*wanted)) return c.get();
    }
    error = "object \"" + ref.id + "\" has no " + ref.componentType + " component";
    return nullptr;
  }

  std::shared_ptr<Object> LoadAsset(std::type_index type, const std::string& path,
                                    std::string& error) override {
    return _engine.GetAssets().LoadErased(type, path, error);
  }

 private:
  using Scope = std::unordered_map<std::string, Object*>;
  // These are borrowed pointers: the component is held by its object, the description by the
  // caller of Build and the scope by _scopes.
  struct Pending {
    Component* component;
    const ComponentDescription* description;
    const Scope* scope;
  };

  // Creates one object with its components and then recurses into its children. Two scopes are in
  // play: `scope` belongs to whoever placed the object, and `inner` is the template's own when
  // this is a template copy and otherwise the same as `scope`.
  SceneObject* Create(const ObjectDescription& d, Transform& parent, Scope& scope) {
    SceneObject* object = _engine.CreateObject(d.name, parent.Object().GetScene());
    object->GetTransform().SetParent(&parent, false);
    object->SetTag(d.tag);
    object->SetLayer(d.layer);
    object->SetActive(d.active);
    Transform& t = object->GetTransform();
    t.SetLocalPosition(d.position);
    t.SetLocalRotation(d.rotation);
    t.SetLocalScale(d.scale);
    Scope* inner = &scope;
    // Each copy gets a fresh scope, so a template can be placed twice without clashing ids. With a
    // template root "lamp" placed as "a" and "b", the file's scope holds "a" and "b", and each
    // copy's scope maps "lamp" to its own root.
    if (d.templateCopy) {
      _scopes.push_back(std::make_unique<Scope>());
      inner = _scopes.back().get();
      Remember(*inner, d.templateRootId, object, d.where);
    }
    Remember(scope, d.id, object, d.where);
    if (d.original) _remap[d.original] = object;
    for (std::size_t i = 0; i < d.components.size(); ++i) {
      const ComponentDescription& c = d.components[i];
      Scope& ids = i < d.templateComponents ? *inner : scope;
      auto component = CreateComponent(c);
      component->SetEnabled(c.enabled);
      object->AddComponent(component);
      Remember(ids, c.id, component.get(), c.where);
      if (c.original) _remap[c.original] = component.get();
      // Settings wait until Finish, as the objects they refer to may not have been created yet.
      _pending.push_back({component.get(), &c, &ids});
    }
    for (std::size_t i = 0; i < d.children.size(); ++i)
      Create(d.children[i], object->GetTransform(), i < d.templateChildren ? *inner : scope);
    return object;
  }

  // Checks the class again and adds what the reader leaves open: an abstract class has no factory,
  // and a factory may produce something that is not a component.
  static std::shared_ptr<Component> CreateComponent(const ComponentDescription& c) {
    const ClassInfo* info = ClassRegistry::Get().Find(c.type);
    if (!info) Fail(c.where + "/type", "unknown component class \"" + c.type + "\"");
    if (!info->factory) Fail(c.where + "/type", "\"" + c.type + "\" cannot be created (abstract)");
    auto component = std::dynamic_pointer_cast<Component>(info->factory());
    if (!component) Fail(c.where + "/type", "\"" + c.type + "\" is not a component class");
    return component;
  }

  // An empty id means the thing cannot be referred to and is skipped. An id may occur once per
  // scope; emplace leaves the first entry alone and reports the second as a failure.
  void Remember(Scope& scope, const std::string& id, Object* object, const std::string& where) {
    if (id.empty()) return;
    if (!scope.emplace(id, object).second) Fail(where + "/id", "duplicate id \"" + id + "\"");
  }

  Engine& _engine;
  SceneObject* _staging;
  std::vector<SceneObject*> _roots;
  // Held through unique_ptr so that a scope keeps its address while this vector grows; the pending
  // entries and the recursion in Create hold pointers and references to scopes.
  std::vector<std::unique_ptr<Scope>> _scopes;  // the file's own first, then one per template copy
  const Scope* _scope = nullptr;                // of the component whose settings are applied
  // From originals to their copies; stays empty unless the descriptions came from live objects.
  std::unordered_map<const Object*, Object*> _remap;
  std::vector<Pending> _pending;
};

void SceneFile::PlaceBuilt(Engine& engine, const std::vector<SceneObject*>& roots,
                           Transform* parent) {
  engine.PlaceBuilt(roots, parent);
}

void SceneFile::DropScene(Engine& engine, Scene* scene) {
  engine.RemoveScene(scene);
}

// Builds a single root under `parent`, or in the active scene when there is none. Failures are
// logged and give null, so callers must check the result. Finish has to come before the builder
// leaves its scope, or the root would be destroyed along with the staging object.
SceneObject* SceneFile::BuildOne(Engine& engine, const ObjectDescription& d,
                                 const std::string& file, Transform* parent) {
  Scene* scene = parent ? parent->Object().GetScene() : engine.ActiveScene();
  try {
    Builder builder(engine, scene);
    SceneObject* root = builder.Build(d);
    builder.Finish(parent);
    return root;
  } catch (const FileError& e) {
    Log::Error(e.message);
  } catch (const std::exception& e) {
    Log::Error(file + ": " + e.what());
  }
  return nullptr;
}

namespace {

// Takes a snapshot of a live hierarchy, children included. Ids are not filled in; the `original`
// pointers do their work, letting the builder redirect references within the copy. Destroyed
// components and children are left out.
ObjectDescription Describe(const SceneObject& object) {
  ObjectDescription d;
  d.original = &object;
  d.name = object.Name();
  d.tag = object.Tag();
  d.layer = object.Layer();
  d.active = object.ActiveSelf();
  const Transform& t = object.GetTransform();
  d.position = t.LocalPosition();
  d.rotation = t.LocalRotation();
  d.scale = t.LocalScale();
  d.where = "copy of '" + object.Name() + "'";
  for (auto& c : object.Components()) {
    if (c->IsDestroyed()) continue;
    const ClassInfo* info = ClassRegistry::Get().FindFor(*c);
    if (!info) {
      Log::Warning("A component on '" + object.Name() +
                   "' has no registered class and is not copied");
      continue;
    }
    ComponentDescription cd;
    cd.type = info->name;
    cd.enabled = c->Enabled();
    cd.original = c.get();
    cd.where = d.where + ": " + info->name;
    // Goes from the component's own class up through its bases. The count check lets the most
    // derived class win when a base has a field of the same name.
    for (const ClassInfo* k = info; k; k = k->Base())
      for (const auto& f : k->fields)
        if (!cd.settings.count(f.name)) cd.settings[f.name] = f.write(*c);
    d.components.push_back(std::move(cd));
  }
  for (const Transform* child : t.Children())
    if (!child->Object().IsDestroyed()) d.children.push_back(Describe(child->Object()));
  return d;
}

}  // namespace

// Tries direct locations first, then searches. For "arena" the candidates are "arena",
// "scenes/arena", "scenes/arena.json" and "scenes/demos/arena.json", in that order. Returns an
// empty string when nothing fits.
std::string SceneFile::FindSceneFile(Engine& engine, const std::string& nameOrPath) {
  Assets& assets = engine.GetAssets();
  for (const std::string& candidate :
       {nameOrPath, "scenes/" + nameOrPath, "scenes/" + nameOrPath + ".json",
        "scenes/demos/" + nameOrPath + ".json"}) {
    auto path = assets.Resolve(candidate);
    if (!path.empty()) return path.string();
  }
  // A scene may be named by the "name" inside its file.
  std::error_code ec;
  auto dir = assets.Root() / "scenes";
  // With the error_code forms, a missing or unreadable directory ends the search instead of
  // throwing.
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    auto json = ReadJson(it->path());
    // Files that fail to parse are passed over. If two scenes carry the same name, the one the
    // directory walk meets first is used, and that order is unspecified.
    if (json && StringOr(*json, "name", "") == nameOrPath) return it->path().string();
  }
  return {};
}

// Reads the whole file into descriptions before creating the scene, so mistakes in its structure
// leave the engine's scenes untouched. Returns null and fills `error` on failure.
Scene* SceneFile::LoadScene(Engine& engine, const std::string& nameOrPath, std::string& error) {
  std::string path = FindSceneFile(engine, nameOrPath);
  if (path.empty()) {
    error = nameOrPath + ": scene not found (looked for the file, for it under " +
            (engine.GetAssets().Root() / "scenes").string() + " and for a scene of that name)";
    return nullptr;
  }
  auto json = ReadJson(path);
  if (!json) {
    error = json.Error();
    return nullptr;
  }
  Scene* scene = nullptr;
  // Remembered so that a failed load can make it the active scene again.
  Scene* previousActive = engine.ActiveScene();
  try {
    if (!json->is_object()) Fail(path, "a scene file holds an object");
    // Without a "name" key the scene is called after its file: "scenes/second.json" gives
    // "second".
    std::string name = std::filesystem::path(path).stem().string();
    if (json->contains("name")) {
      if (!(*json)["name"].is_string()) Fail(Place(path, "/name"), "expected a string");
      name = (*json)["name"].get<std::string>();
    }
    if (!json->contains("objects") || !(*json)["objects"].is_array())
      Fail(Place(path, "/objects"), "a scene needs a list of objects");
    DescriptionReader reader(engine.GetAssets(), path);
    std::vector<ObjectDescription> roots;
    const Json& objects = (*json)["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i)
      roots.push_back(reader.ReadObject(objects[i], "/objects/" + std::to_string(i)));

    scene = engine.CreateScene(name);
    // CreateScene is given only the name, so the path is written afterwards through the const
    // accessor; the member behind it is not const.
    const_cast<std::string&>(scene->Path()) = path;
    {
      // One builder serves all roots, so that they can refer to each other by id. The inner block
      // ends its life, and that of the staging object, before the scene is returned.
      Builder builder(engine, scene);
      for (const auto& d : roots) builder.Build(d);
      builder.Finish(nullptr);
    }
    return scene;
  } catch (const FileError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
  }
  // The builder has destroyed what it made; the scene goes at once, so no half-loaded scene is
  // seen.
  if (scene) {
    DropScene(engine, scene);
    if (previousActive && previousActive->IsLoaded()) engine.SetActiveScene(previousActive);
  }
  return nullptr;
}

SceneObject* SceneFile::Instantiate(Engine& engine, const ObjectTemplate& objectTemplate,
                                    Transform* parent) {
  return BuildOne(engine, objectTemplate.Description(), objectTemplate.Path(), parent);
}

// Copies a live object through a description instead of a file. Gives null for an original that is
// already destroyed.
SceneObject* SceneFile::Clone(Engine& engine, SceneObject& original, Transform* parent) {
  if (original.IsDestroyed()) return nullptr;
  ObjectDescription d = Describe(original);
  d.name = original.Name() + "(Clone)";
  if (!parent) {
    // A copy without a parent keeps the original's world pose.
    const Transform& t = original.GetTransform();
    // World values are stored as local ones, which is the same thing once the copy has no parent.
    // With a parent given, the original's local pose is kept and applies relative to the new
    // parent.
    d.position = t.Position();
    d.rotation = t.Rotation();
    d.scale = t.LossyScale();
  }
  return BuildOne(engine, d, d.where, parent);
}

namespace {
// Data assets may load other assets but hold no scene references.
class AssetOnlyContext : public SettingContext {
 public:
  explicit AssetOnlyContext(Assets& assets) : _assets(assets) {}
  Object* Resolve(const SettingRef&, std::string& error) override {
    error = "a data asset cannot refer to scene objects";
    return nullptr;
  }
  std::shared_ptr<Object> LoadAsset(std::type_index type, const std::string& path,
                                    std::string& error) override {
    return _assets.LoadErased(type, path, error);
  }

 private:
  Assets& _assets;
};

// Templates placing templates: deep enough for any real use, bounded so that the nesting of
// descriptions (and the recursive build of their objects) stays bounded too.
constexpr std::size_t kMaxTemplateNesting = 16;

// Initialising this constant is what registers the loader; its value is not read here.
const bool kTemplateLoader =
    Assets::RegisterLoader<ObjectTemplate>([](Assets& assets, const std::filesystem::path& path,
                                              std::string& error) -> std::shared_ptr<Object> {
      // Templates that include each other, directly or through others, would load forever.
      thread_local std::vector<std::filesystem::path> loading;
      std::error_code ec;
      // The canonical form makes different spellings of one path compare equal, such as
      // "a/../b.json" and "b.json".
      const std::filesystem::path key = std::filesystem::weakly_canonical(path, ec);
      if (std::find(loading.begin(), loading.end(), key) != loading.end()) {
        error = path.string() + ": the template includes itself (";
        // Lists the chain being loaded: if a.json places b.json and that places a.json, the
        // message shows "a.json -> b.json -> a.json".
        for (const auto& p : loading) error += p.filename().string() + " -> ";
        error += path.filename().string() + ")";
        return nullptr;
      }
      // The stack holds the templates still being loaded, so sixteen nested levels pass and the
      // seventeenth is refused.
      if (loading.size() >= kMaxTemplateNesting) {
        error = path.string() + ": templates nested more than " +
                std::to_string(kMaxTemplateNesting) + " deep";
        return nullptr;
      }
      auto json = ReadJson(path);
      if (!json) {
        error = json.Error();
        return nullptr;
      }
      // Pushed only after the early returns above, so each push is paired with the Pop below,
      // which runs on normal return and on exceptions alike.
      loading.push_back(key);
      struct Pop {
        ~Pop() { loading.pop_back(); }
      } pop;
      try {
        if (!json->is_object() || !json->contains("object"))
          Fail(path.string(), "a template file holds {\"object\": {...}}");
        DescriptionReader reader(assets, path.string());
        auto d =
            std::make_shared<ObjectDescription>(reader.ReadObject((*json)["object"], "/object"));
        return std::make_shared<ObjectTemplate>(std::move(d), path.string());
      } catch (const FileError& e) {
        error = e.message;
      } catch (const std::exception& e) {
        error = path.string() + ": " + e.what();
      }
      return nullptr;
    });
}  // namespace

// Creates the object named by "class", applies its settings and hands it over only if all of them
// were accepted. The first problem returns null with `error` set, and the half-filled object is
// released with its shared pointer.
std::shared_ptr<Object> LoadDataAsset(Assets& assets, const std::filesystem::path& path,
                                      std::type_index type, std::string& error) {
  auto json = ReadJson(path);
  if (!json) {
    error = json.Error();
    return nullptr;
  }
  const std::string file = path.string();
  if (!json->is_object() || !json->contains("class") || !(*json)["class"].is_string()) {
    error = file + ": a data asset needs a \"class\"";
    return nullptr;
  }
  std::string className = (*json)["class"].get<std::string>();
  const ClassInfo* info = ClassRegistry::Get().Find(className);
  const ClassInfo* wanted = ClassRegistry::Get().Find(type);
  // `wanted` is null when the requested type is not registered; the kind check is then skipped and
  // only the cast to DataAsset below limits what is accepted.
  if (!info || !info->factory || (wanted && !info->IsA(*wanted))) {
    error = file + ": /class: \"" + className + "\" is not a data asset class of the expected kind";
    return nullptr;
  }
  auto object = std::dynamic_pointer_cast<DataAsset>(info->factory());
  if (!object) {
    error = file + ": /class: \"" + className + "\" is not a data asset class";
    return nullptr;
  }
  // The same field readers serve components and data assets; this context makes object references
  // fail while still letting settings load other assets.
  AssetOnlyContext ctx(assets);
  if (json->contains("settings")) {
    const Json& s = (*json)["settings"];
    if (!s.is_object()) {
      error = file + ": /settings: expected an object";
      return nullptr;
    }
    for (auto it = s.begin(); it != s.end(); ++it) {
      const std::string where = file + ": /settings/" + it.key() + ": ";
      const FieldInfo* field = info->FindField(it.key());
      if (!field) {
        error = where + className + " has no setting \"" + it.key() + "\"";
        return nullptr;
      }
      std::string err;
      if (!field->read(*object, ToSetting(it.value()), ctx, err)) {
        error = where + err;
        return nullptr;
      }
    }
  }
  // The name comes from the file, not from its contents. OnCreate runs last so that it sees the
  // name and the settings from the file.
  object->SetName(path.stem().string());
  object->OnCreate();
  return object;
}

}  // namespace kelvaron
