#include "engine/scene_file.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "core/result.hpp"
#include "engine/data_asset.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

using Json = nlohmann::json;

struct ComponentDescription {
  std::string type;
  std::string id;
  bool enabled = true;
  SettingValue::Map settings;
  std::string where;
  const Component* original = nullptr;
};

struct ObjectDescription {
  std::string id;
  std::string name = "Object";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1.0f};
  std::vector<ComponentDescription> components;
  std::vector<ObjectDescription> children;
  std::string where;
  const SceneObject* original = nullptr;
};

ObjectTemplate::ObjectTemplate(std::shared_ptr<const ObjectDescription> description,
                               std::string path)
    : description_(std::move(description)), path_(std::move(path)) {
  SetName(description_->name);
}

namespace {

// A failure while reading a file, with the place in it.
struct FileError {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw FileError{file + ": " + (where.empty() ? "" : where + ": ") + what};
}

Result<Json> ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return kelvaron::Fail("cannot open " + path.string());
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return kelvaron::Fail(path.string() + ":" + std::to_string(line) + ":" + std::to_string(column) +
                          ": not valid JSON (" + e.what() + ")");
  }
}

SettingValue ToSetting(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::boolean: return j.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return j.get<double>();
    case Json::value_t::string: return j.get<std::string>();
    case Json::value_t::array: {
      SettingValue::List list;
      for (const auto& item : j) list.push_back(ToSetting(item));
      return list;
    }
    case Json::value_t::object: {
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
    default: return {};
  }
}

Vec3 ReadVec3(const Json& j, const std::string& file, const std::string& where) {
  if (!j.is_array() || j.size() != 3)
    Fail(file, where, "expected a list of 3 numbers");
  Vec3 v;
  for (int i = 0; i < 3; ++i) {
    if (!j[i].is_number()) Fail(file, where, "expected a list of 3 numbers");
    v[i] = j[i].get<float>();
  }
  return v;
}

class DescriptionReader {
 public:
  DescriptionReader(Assets& assets, std::string file) : assets_(assets), file_(std::move(file)) {}

  ObjectDescription ReadObject(const Json& j, const std::string& where) {
    if (!j.is_object()) Fail(file_, where, "expected an object");
    ObjectDescription d;
    if (j.contains("template")) d = ReadTemplate(j["template"], where + "/template");
    d.where = where;
    static const char* kKeys[] = {"id",    "name",     "tag",   "layer",      "active",  "position",
                                  "rotation", "scale", "components", "children", "template"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find_if(std::begin(kKeys), std::end(kKeys),
                       [&](const char* k) { return it.key() == k; }) == std::end(kKeys))
        Fail(file_, where, "unknown key \"" + it.key() + "\"");
    d.id = String(j, "id", where, d.id);
    d.name = String(j, "name", where, d.name);
    d.tag = String(j, "tag", where, d.tag);
    if (j.contains("layer")) {
      if (!j["layer"].is_number_integer()) Fail(file_, where + "/layer", "expected an integer");
      d.layer = j["layer"].get<int>();
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) Fail(file_, where + "/active", "expected true or false");
      d.active = j["active"].get<bool>();
    }
    if (j.contains("position")) d.position = ReadVec3(j["position"], file_, where + "/position");
    if (j.contains("scale")) d.scale = ReadVec3(j["scale"], file_, where + "/scale");
    if (j.contains("rotation")) d.rotation = ReadRotation(j["rotation"], where + "/rotation");
    if (j.contains("components")) {
      const Json& list = j["components"];
      if (!list.is_array()) Fail(file_, where + "/components", "expected a list");
      for (std::size_t i = 0; i < list.size(); ++i)
        d.components.push_back(ReadComponent(list[i], where + "/components/" + std::to_string(i)));
    }
    if (j.contains("children")) {
      const Json& list = j["children"];
      if (!list.is_array()) Fail(file_, where + "/children", "expected a list");
      for (std::size_t i = 0; i < list.size(); ++i)
        d.children.push_back(ReadObject(list[i], where + "/children/" + std::to_string(i)));
    }
    return d;
  }

 private:
  std::string String(const Json& j, const char* key, const std::string& where,
                     const std::string& fallback) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_string()) Fail(file_, where + "/" + key, "expected a string");
    return j[key].get<std::string>();
  }

  Quat ReadRotation(const Json& j, const std::string& where) {
    if (j.is_array() && j.size() == 4) {
      for (const auto& x : j)
        if (!x.is_number()) Fail(file_, where, "expected numbers");
      return math::Normalize(Quat(j[3].get<float>(), j[0].get<float>(), j[1].get<float>(),
                                  j[2].get<float>()));
    }
    return math::Euler(ReadVec3(j, file_, where));
  }

  ComponentDescription ReadComponent(const Json& j, const std::string& where) {
    if (!j.is_object()) Fail(file_, where, "expected an object");
    ComponentDescription c;
    c.where = where;
    if (!j.contains("type") || !j["type"].is_string())
      Fail(file_, where, "a component needs a \"type\" naming its class");
    c.type = j["type"].get<std::string>();
    c.id = String(j, "id", where, "");
    if (j.contains("enabled")) {
      if (!j["enabled"].is_boolean()) Fail(file_, where + "/enabled", "expected true or false");
      c.enabled = j["enabled"].get<bool>();
    }
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "type" && it.key() != "id" && it.key() != "enabled" && it.key() != "settings")
        Fail(file_, where, "unknown key \"" + it.key() + "\"");
    if (j.contains("settings")) {
      if (!j["settings"].is_object()) Fail(file_, where + "/settings", "expected an object");
      for (auto it = j["settings"].begin(); it != j["settings"].end(); ++it)
        c.settings[it.key()] = ToSetting(it.value());
    }
    return c;
  }

  ObjectDescription ReadTemplate(const Json& j, const std::string& where) {
    if (!j.is_string()) Fail(file_, where, "expected a template path");
    std::string error;
    auto t = assets_.Load<ObjectTemplate>(j.get<std::string>(), &error);
    if (!t) Fail(file_, where, error);
    return t->Description();
  }

  Assets& assets_;
  std::string file_;
};

// Builds objects from descriptions under an inactive staging object, so that no hook runs and
// nothing is left behind when a description turns out to be bad; the finished hierarchy is then
// moved to its place, which creates and enables its components.
class Builder : public SettingContext {
 public:
  Builder(Engine& engine, std::string file, Scene* scene)
      : engine_(engine), file_(std::move(file)) {
    staging_ = engine.CreateObject("(building)", scene);
    staging_->SetActive(false);
  }
  ~Builder() override {
    if (staging_) engine_.DestroyImmediate(staging_);
  }

  SceneObject* Build(const ObjectDescription& d) {
    SceneObject* root = Create(d, &staging_->GetTransform());
    roots_.push_back(root);
    return root;
  }

  // Applies the settings; throws FileError on the first bad one.
  void Finish(Transform* parent) {
    for (auto& [component, description] : pending_) {
      const ClassInfo* info = ClassRegistry::Get().FindFor(*component);
      std::string error;
      if (!ApplySettings(*component, *info, description->settings, *this, error))
        Fail(file_, description->where + "/settings", error);
    }
    for (SceneObject* root : roots_) root->GetTransform().SetParent(parent, false);
  }

  Object* Resolve(const SettingRef& ref, std::string& error) override {
    if (ref.direct) {
      auto it = remap_.find(ref.direct);
      return it != remap_.end() ? it->second : ref.direct;
    }
    if (ref.kind == SettingRef::Kind::Asset) {
      error = "an asset cannot stand where an object is expected";
      return nullptr;
    }
    auto it = ids_.find(ref.id);
    if (it == ids_.end()) {
      error = "reference \"" + ref.id + "\" names nothing in this file";
      return nullptr;
    }
    if (ref.kind == SettingRef::Kind::Object) return it->second;
    auto* object = dynamic_cast<SceneObject*>(it->second);
    if (!object) {
      error = "reference \"" + ref.id + "\" with a component type must name an object";
      return nullptr;
    }
    for (auto& c : object->Components()) {
      const ClassInfo* info = ClassRegistry::Get().FindFor(*c);
      const ClassInfo* wanted = ClassRegistry::Get().Find(ref.componentType);
      if (info && wanted && info->IsA(*wanted)) return c.get();
    }
    error = "object \"" + ref.id + "\" has no " + ref.componentType + " component";
    return nullptr;
  }

  std::shared_ptr<Object> LoadAsset(std::type_index type, const std::string& path,
                                  std::string& error) override {
    return engine_.GetAssets().LoadErased(type, path, error);
  }

 private:
  SceneObject* Create(const ObjectDescription& d, Transform* parent) {
    SceneObject* object = engine_.CreateObject(d.name, parent->Object().GetScene());
    object->GetTransform().SetParent(parent, false);
    object->SetTag(d.tag);
    object->SetLayer(d.layer);
    object->SetActive(d.active);
    Transform& t = object->GetTransform();
    t.SetLocalPosition(d.position);
    t.SetLocalRotation(d.rotation);
    t.SetLocalScale(d.scale);
    Remember(d.id, object, d.where);
    if (d.original) remap_[d.original] = object;
    for (const auto& c : d.components) {
      const ClassInfo* info = ClassRegistry::Get().Find(c.type);
      if (!info) Fail(file_, c.where + "/type", "unknown component class \"" + c.type + "\"");
      auto created = info->factory ? info->factory() : nullptr;
      auto component = std::dynamic_pointer_cast<Component>(created);
      if (!component) Fail(file_, c.where + "/type", "\"" + c.type + "\" is not a component class");
      component->SetEnabled(c.enabled);
      object->AddComponent(component);
      Remember(c.id, component.get(), c.where);
      if (c.original) remap_[c.original] = component.get();
      pending_.emplace_back(component.get(), &c);
    }
    for (const auto& child : d.children) Create(child, &object->GetTransform());
    return object;
  }

  void Remember(const std::string& id, Object* object, const std::string& where) {
    if (id.empty()) return;
    if (!ids_.emplace(id, object).second) Fail(file_, where + "/id", "duplicate id \"" + id + "\"");
  }

  Engine& engine_;
  std::string file_;
  SceneObject* staging_;
  std::vector<SceneObject*> roots_;
  std::unordered_map<std::string, Object*> ids_;
  std::unordered_map<const Object*, Object*> remap_;
  std::vector<std::pair<Component*, const ComponentDescription*>> pending_;
};

SceneObject* BuildOne(Engine& engine, const ObjectDescription& d, const std::string& file,
                      Transform* parent) {
  Scene* scene = parent ? parent->Object().GetScene() : engine.ActiveScene();
  try {
    Builder builder(engine, file, scene);
    SceneObject* root = builder.Build(d);
    builder.Finish(parent);
    return root;
  } catch (const FileError& e) {
    Log::Error(e.message);
    return nullptr;
  }
}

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
  for (auto& c : object.Components()) {
    if (c->IsDestroyed()) continue;
    const ClassInfo* info = ClassRegistry::Get().FindFor(*c);
    if (!info) {
      Log::Warning("A component on '" + object.Name() + "' has no registered class and is not copied");
      continue;
    }
    ComponentDescription cd;
    cd.type = info->name;
    cd.enabled = c->Enabled();
    cd.original = c.get();
    for (const ClassInfo* k = info; k; k = k->Base())
      for (const auto& f : k->fields)
        if (!cd.settings.count(f.name)) cd.settings[f.name] = f.write(*c);
    d.components.push_back(std::move(cd));
  }
  for (const Transform* child : t.Children()) d.children.push_back(Describe(child->Object()));
  return d;
}

}  // namespace

std::string SceneFile::FindSceneFile(Engine& engine, const std::string& nameOrPath) {
  Assets& assets = engine.GetAssets();
  for (const std::string& candidate :
       {nameOrPath, "scenes/" + nameOrPath + ".json", "scenes/demos/" + nameOrPath + ".json"}) {
    auto path = assets.Resolve(candidate);
    if (!path.empty()) return path.string();
  }
  // A scene may be named by the "name" inside its file.
  std::error_code ec;
  auto dir = assets.Root() / "scenes";
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    auto json = ReadJson(it->path());
    if (json && json->is_object() && json->value("name", "") == nameOrPath) return it->path().string();
  }
  return {};
}

Scene* SceneFile::LoadScene(Engine& engine, const std::string& nameOrPath, std::string& error) {
  std::string path = FindSceneFile(engine, nameOrPath);
  if (path.empty()) {
    error = "scene not found: " + nameOrPath;
    return nullptr;
  }
  auto json = ReadJson(path);
  if (!json) {
    error = json.Error();
    return nullptr;
  }
  Scene* scene = nullptr;
  Scene* previousActive = engine.ActiveScene();
  try {
    if (!json->is_object()) Fail(path, "", "a scene file holds an object");
    std::string name = json->value("name", std::filesystem::path(path).stem().string());
    if (!json->contains("objects") || !(*json)["objects"].is_array())
      Fail(path, "/objects", "a scene needs a list of objects");
    DescriptionReader reader(engine.GetAssets(), path);
    std::vector<ObjectDescription> roots;
    const Json& objects = (*json)["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i)
      roots.push_back(reader.ReadObject(objects[i], "/objects/" + std::to_string(i)));

    scene = engine.CreateScene(name);
    const_cast<std::string&>(scene->Path()) = path;
    {
      Builder builder(engine, path, scene);
      for (const auto& d : roots) builder.Build(d);
      builder.Finish(nullptr);
    }
    return scene;
  } catch (const FileError& e) {
    error = e.message;
    if (scene) {
      engine.UnloadSceneAsync(scene);
      if (previousActive) engine.SetActiveScene(previousActive);
    }
    return nullptr;
  }
}

SceneObject* SceneFile::Instantiate(Engine& engine, const ObjectTemplate& objectTemplate,
                                    Transform* parent) {
  return BuildOne(engine, objectTemplate.Description(), objectTemplate.Path(), parent);
}

SceneObject* SceneFile::Clone(Engine& engine, SceneObject& original, Transform* parent) {
  ObjectDescription d = Describe(original);
  d.name = original.Name() + "(Clone)";
  if (!parent) {
    // A copy without a parent keeps the original's world pose.
    const Transform& t = original.GetTransform();
    d.position = t.Position();
    d.rotation = t.Rotation();
    d.scale = t.LossyScale();
  }
  return BuildOne(engine, d, "copy of '" + original.Name() + "'", parent);
}

namespace {
// Data assets may load other assets but hold no scene references.
class AssetOnlyContext : public SettingContext {
 public:
  explicit AssetOnlyContext(Assets& assets) : assets_(assets) {}
  Object* Resolve(const SettingRef&, std::string& error) override {
    error = "a data asset cannot refer to scene objects";
    return nullptr;
  }
  std::shared_ptr<Object> LoadAsset(std::type_index type, const std::string& path,
                                  std::string& error) override {
    return assets_.LoadErased(type, path, error);
  }

 private:
  Assets& assets_;
};

const bool kTemplateLoader = Assets::RegisterLoader<ObjectTemplate>(
    [](Assets& assets, const std::filesystem::path& path, std::string& error)
        -> std::shared_ptr<Object> {
      auto json = ReadJson(path);
      if (!json) {
        error = json.Error();
        return nullptr;
      }
      try {
        if (!json->is_object() || !json->contains("object"))
          Fail(path.string(), "", "a template file holds {\"object\": {...}}");
        DescriptionReader reader(assets, path.string());
        auto d = std::make_shared<ObjectDescription>(reader.ReadObject((*json)["object"], "/object"));
        return std::make_shared<ObjectTemplate>(std::move(d), path.string());
      } catch (const FileError& e) {
        error = e.message;
        return nullptr;
      }
    });
}  // namespace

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
  if (!info || !info->factory || (wanted && !info->IsA(*wanted))) {
    error = file + ": /class: \"" + className + "\" is not a data asset class of the expected kind";
    return nullptr;
  }
  auto object = std::dynamic_pointer_cast<DataAsset>(info->factory());
  if (!object) {
    error = file + ": /class: \"" + className + "\" is not a data asset class";
    return nullptr;
  }
  AssetOnlyContext ctx(assets);
  SettingValue::Map settings;
  if (json->contains("settings")) {
    const Json& s = (*json)["settings"];
    if (!s.is_object()) {
      error = file + ": /settings: expected an object";
      return nullptr;
    }
    for (auto it = s.begin(); it != s.end(); ++it) settings[it.key()] = ToSetting(it.value());
  }
  std::string err;
  if (!ApplySettings(*object, *info, settings, ctx, err)) {
    error = file + ": /settings: " + err;
    return nullptr;
  }
  object->SetName(path.stem().string());
  object->OnCreate();
  return object;
}

}  // namespace kelvaron
