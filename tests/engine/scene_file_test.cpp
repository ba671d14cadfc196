// Scene, template and data-asset files: settings of every kind through the class description,
// references to objects, components and assets, bound methods and scene-set events, template copies
// whose references point into themselves, copies of live objects, and bad files, each of which
// gives one error naming the file and the place and leaves nothing of itself behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/math_ops.hpp"
#include "engine/data_asset.hpp"
#include "engine/engine.hpp"
#include "engine/event.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_component.hpp"

namespace kelvaron {

// Declared outside the unnamed namespace because the EnumNames specialisation below needs it, and
// a template can only be specialised in a namespace that encloses it.
enum class Mode { Off, Slow, Fast };
template <>
struct EnumNames<Mode> {
  // The texts are what a file writes for the value: "Fast" gives Mode::Fast, while a text not in
  // this list, such as "Warp", is an error that fails the whole scene.
  static std::vector<std::pair<std::string, Mode>> Get() {
    return {{"Off", Mode::Off}, {"Slow", Mode::Slow}, {"Fast", Mode::Fast}};
  }
};

namespace {

using ::testing::HasSubstr;

// Holds one field for each kind of setting a file can fill, plus two methods that events can call.
// The tests load, copy and invoke it, then read the fields directly.
class Settings : public Component {
 public:
  // The defaults from here on differ from what the good scene writes (Speed 1 against 2.5, Label
  // "none" against "hello"), so a setting that was skipped shows up as a failed check. Keep them
  // different when changing either side.
  float Speed = 1;
  int Count = 0;
  bool Flag = false;
  std::string Label = "none";
  Vec3 Offset{0.0f};
  Quat Turn{1, 0, 0, 0};
  Color Tint = Color::White();
  Mode Pace = Mode::Off;
  std::vector<float> Weights;
  Ref<SceneObject> Target;
  // Refers to a component rather than an object. A file therefore adds a "component" key when its
  // id names an object, or uses the id of the component itself.
  Ref<Settings> Peer;
  // A shared pointer because loaded assets are shared: two loads of one path must compare equal,
  // and a copied component points to the same template as its original.
  std::shared_ptr<ObjectTemplate> Template;
  Event OnFire;

  // This counter and the flag after it are not registered below, so files cannot set them. They
  // change only when Fire or Start really runs.
  int fired = 0;
  bool started = false;
  void Start() override { started = true; }
  // Fire takes no argument and SetSpeed takes one number, so together they cover event entries
  // with and without an "argument".
  void Fire() { ++fired; }
  void SetSpeed(float speed) { Speed = speed; }
};
// Ties each member to the name used in files. The strings are what the JSON must spell exactly:
// "Sped" is reported as an unknown setting. A new field stays out of reach of scene files until it
// has a line here.
KELVARON_REGISTER_CLASS(Settings, [](auto& c) {
  c.Field("Speed", &Settings::Speed);
  c.Field("Count", &Settings::Count);
  c.Field("Flag", &Settings::Flag);
  c.Field("Label", &Settings::Label);
  c.Field("Offset", &Settings::Offset);
  c.Field("Turn", &Settings::Turn);
  c.Field("Tint", &Settings::Tint);
  c.Field("Pace", &Settings::Pace);
  c.Field("Weights", &Settings::Weights);
  c.Field("Target", &Settings::Target);
  c.Field("Peer", &Settings::Peer);
  c.Field("Template", &Settings::Template);
  c.Field("OnFire", &Settings::OnFire);
  // Only methods bound by name can be the target of an event in a file or of InvokeMethod; other
  // names give the "is not a bound method" error.
  c.Method("Fire", &Settings::Fire);
  c.Method("SetSpeed", &Settings::SetSpeed);
})

// A plain class the registry creates by name.
class PlainThing : public Reflectable {
 public:
  // The registry test creates this class by name and expects 3, which shows that the object it
  // gets was built with its default.
  int Value = 3;
};
KELVARON_REGISTER_CLASS(PlainThing, [](auto& c) { c.Field("Value", &PlainThing::Value); })

class Tuning : public DataAsset {
 public:
  float Gain = 1;
  std::string Curve = "linear";
  // Not registered, so no file can set it. A true value proves that loading the asset called
  // OnCreate.
  bool created = false;
  void OnCreate() override { created = true; }
};
KELVARON_REGISTER_CLASS(Tuning, [](auto& c) {
  // The resource test sets Gain alone and leaves out Curve, which must then keep "linear".
  c.Field("Gain", &Tuning::Gain);
  c.Field("Curve", &Tuning::Curve);
})

constexpr const char* kBeaconTemplate = R"({"object": {
  "id": "root", "name": "Beacon",
  "components": [{"type": "Settings", "settings": {
      "Target": {"ref": "light"}, "Peer": {"ref": "light", "component": "Settings"},
      "OnFire": [{"target": {"ref": "lamp"}, "method": "Fire"}]}}],
  "children": [{"id": "light", "name": "Light",
                "components": [{"type": "Settings", "id": "lamp", "settings": {"Speed": 5}}]}]}})";

// Gives every test in this file its own asset folder with the beacon template already in it.
// GoogleTest builds a new fixture object for each test, so files written by one test are set up
// again, not inherited, in the next.
class SceneFileTest : public testing::EngineFixture {
 protected:
  SceneFileTest() {
    UseTempAssets();
    files.Write("templates/beacon.json", kBeaconTemplate);
  }
  // Passes null through, so it can wrap a ChildNamed lookup that found nothing. The result must
  // still be checked before it is dereferenced.
  static Settings* SettingsOf(SceneObject* o) { return o ? o->GetComponent<Settings>() : nullptr; }
  // The search starts at the parent's transform, which lets a test tell apart children of the same
  // name under different copies, such as the "Light" in each beacon.
  SceneObject* ChildNamed(SceneObject& parent, const std::string& name) {
    Transform* t = parent.GetTransform().Find(name);
    return t ? &t->Object() : nullptr;
  }
};

TEST_F(SceneFileTest, SettingsReferencesAssetsAndEventsAreFilledThroughTheClassDescription) {
  // The holder refers to "child" and "peer" before the file defines them, so references can only
  // be settled once all objects of the file are known. The event entries reach the peer component
  // by its own id and the child object by its id.
  files.Write("scenes/good.json", R"({"name": "Good", "objects": [
    {"id": "holder", "name": "Holder", "tag": "Player", "layer": 4,
     "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "Settings", "id": "main", "settings": {
        "Speed": 2.5, "Count": 7, "Flag": true, "Label": "hello", "Offset": {"x": 1, "y": 0, "z": -1},
        "Turn": [0, 0, 0.7071068, 0.7071068], "Tint": [1, 0.5, 0], "Pace": "Fast",
        "Weights": [0.25, 0.75], "Target": {"ref": "child"},
        "Peer": {"ref": "child", "component": "Settings"},
        "Template": "templates/beacon.json",
        "OnFire": [{"target": {"ref": "peer"}, "method": "SetSpeed", "argument": 9},
                   {"target": {"ref": "peer"}, "method": "Fire"},
                   {"target": {"ref": "child"}, "method": "SetActive", "argument": false}]}}],
     "children": [{"id": "child", "name": "Child", "position": [0, 0, 1],
                   "components": [{"type": "Settings", "id": "peer", "enabled": false}]}]},
    {"name": "Hidden", "active": false}]})");
  Scene* loaded = nullptr;
  // The argument is the "name" written in the file, not its path; the other tests load by path.
  ASSERT_EQ(engine.LoadScene("Good", &loaded), "") << "found by the name inside the file";
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Name(), "Good");
  EXPECT_EQ(engine.ActiveScene(), scene) << "an added scene does not take over as active";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);

  SceneObject* holder = engine.Find("Holder");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetScene(), loaded);
  EXPECT_EQ(holder->Tag(), "Player");
  EXPECT_EQ(holder->Layer(), 4);
  // Find does not return inactive objects. The count of two roots on the next line shows that
  // "Hidden" was created all the same.
  EXPECT_EQ(engine.Find("Hidden"), nullptr);
  ASSERT_EQ(loaded->RootObjects().size(), 2u);
  SceneObject* child = ChildNamed(*holder, "Child");
  ASSERT_NE(child, nullptr);
  // The child's world position goes through its parent's rotation and scale.
  const Vec3 childWorld = child->GetTransform().Position();
  // The local offset (0, 0, 1) is scaled by 2 to (0, 0, 2), turned 90 degrees about y to (2, 0,
  // 0), then moved by the parent's (1, 2, 3), which gives (3, 2, 3).
  EXPECT_NEAR(childWorld.x, 1 + 2, 1e-4f);
  EXPECT_NEAR(childWorld.z, 3, 1e-4f);

  Settings* s = SettingsOf(holder);
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->Speed, 2.5f);
  EXPECT_EQ(s->Count, 7);
  EXPECT_TRUE(s->Flag);
  EXPECT_EQ(s->Label, "hello");
  EXPECT_EQ(s->Offset, Vec3(1, 0, -1));
  EXPECT_NEAR(math::Angle(s->Turn, math::Euler(0, 0, 90)), 0, 0.01f) << "a quaternion [x, y, z, w]";
  // The file lists three channels, and the missing alpha becomes 1.
  EXPECT_EQ(s->Tint, Color(1, 0.5f, 0, 1));
  EXPECT_EQ(s->Pace, Mode::Fast);
  EXPECT_EQ(s->Weights, (std::vector<float>{0.25f, 0.75f}));
  EXPECT_EQ(s->Target.Get(), child);
  Settings* peer = SettingsOf(child);
  // The reference named the child object together with a component class, and it resolves to that
  // component even though the component is disabled.
  EXPECT_EQ(s->Peer.Get(), peer);
  EXPECT_FALSE(peer->Enabled());
  ASSERT_TRUE(s->Template);
  EXPECT_EQ(s->Template->Name(), "Beacon");
  // Compares pointers, not contents: a second load of the same path must return the very same
  // template.
  EXPECT_EQ(s->Template, engine.GetAssets().Load<ObjectTemplate>("templates/beacon.json"))
      << "assets are shared by path";

  // One call runs all three entries: SetSpeed with 9, Fire without an argument, and SetActive with
  // false on the child. The peer receives its calls although it is disabled. SetActive is not
  // registered in this file, so the binding comes with the engine's own object class.
  s->OnFire.Invoke();
  EXPECT_FLOAT_EQ(peer->Speed, 9);
  EXPECT_EQ(peer->fired, 1);
  EXPECT_FALSE(child->ActiveSelf());

  std::string error;
  // The value is held as a double here and reaches SetSpeed as a float, the same conversion a
  // number in a file goes through.
  EXPECT_TRUE(InvokeMethod(*peer, "SetSpeed", SettingValue(3.0), error));
  EXPECT_FLOAT_EQ(peer->Speed, 3);
  // A value of the wrong kind makes the call return false and puts the reason in the error text;
  // it does not throw.
  EXPECT_FALSE(InvokeMethod(*peer, "SetSpeed", SettingValue("fast"), error));
  EXPECT_THAT(error, HasSubstr("expected a number"));

  // Create returns a pointer to a general base, so the cast also checks that the name produced the
  // right class. An unknown name gives null, as the last line of the test shows.
  auto plain = std::dynamic_pointer_cast<PlainThing>(ClassRegistry::Get().Create("PlainThing"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Value, 3);
  EXPECT_EQ(ClassRegistry::Get().Create("NoSuchClass"), nullptr);
}

TEST_F(SceneFileTest, EachTemplateCopyReferencesItsOwnObjects) {
  auto beacon = engine.GetAssets().Load<ObjectTemplate>("templates/beacon.json");
  ASSERT_TRUE(beacon);
  SceneObject* parent = Create("Container");
  // The beacon has no position of its own, so a copy made under this parent must end up at world x
  // = 10.
  parent->GetTransform().SetPosition({10, 0, 0});
  SceneObject* first = engine.Instantiate(*beacon, &parent->GetTransform());
  SceneObject* second = engine.Instantiate(*beacon);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetTransform().Parent(), &parent->GetTransform());
  EXPECT_NEAR(first->GetTransform().Position().x, 10, 1e-5f);
  // Both copies come from one template with the same ids "root", "light" and "lamp". Each must
  // find its own light, otherwise changing one copy would act on the other.
  for (SceneObject* copy : {first, second}) {
    SceneObject* light = ChildNamed(*copy, "Light");
    ASSERT_NE(light, nullptr);
    Settings* s = SettingsOf(copy);
    EXPECT_EQ(s->Target.Get(), light);
    EXPECT_EQ(s->Peer.Get(), SettingsOf(light));
    EXPECT_FLOAT_EQ(SettingsOf(light)->Speed, 5);
    s->OnFire.Invoke();
    // Exactly 1 for each copy: if the second copy's event still pointed at the first lamp, the
    // second count would be 0.
    EXPECT_EQ(SettingsOf(light)->fired, 1) << "the event fired its own copy's lamp once";
  }
  // Start is checked only after a frame has run; the test makes no claim about it directly after
  // Instantiate.
  Frames(1);
  EXPECT_TRUE(SettingsOf(first)->started);

  // A scene placing the template twice: each copy keeps its own ids, and the scene's ids name the
  // copies.
  files.Write("scenes/two.json", R"({"objects": [
    {"id": "a", "template": "templates/beacon.json", "name": "Beacon A", "position": [1, 0, 0]},
    {"id": "b", "template": "templates/beacon.json", "name": "Beacon B",
     "children": [{"name": "Extra", "components": [{"type": "Settings", "id": "extra",
                   "settings": {"Target": {"ref": "b"}}}]}]},
    {"name": "Watcher", "components": [{"type": "Settings",
      "settings": {"Target": {"ref": "b"}, "Peer": {"ref": "extra"}}}]}]})");
  // Loads without a duplicate id error although the beacon's ids occur twice, because ids inside a
  // template are kept apart for each copy.
  ASSERT_EQ(engine.LoadScene("scenes/two.json"), "");
  SceneObject* a = engine.Find("Beacon A");
  SceneObject* b = engine.Find("Beacon B");
  ASSERT_TRUE(a && b);
  // A position written next to "template" replaces the one from the template, as "name" does.
  EXPECT_NEAR(a->GetTransform().Position().x, 1, 1e-5f);
  EXPECT_EQ(SettingsOf(a)->Target.Get(), ChildNamed(*a, "Light"));
  EXPECT_EQ(SettingsOf(b)->Target.Get(), ChildNamed(*b, "Light"));
  SceneObject* watcher = engine.Find("Watcher");
  // An id given to a placed template stands for the root object of that copy.
  EXPECT_EQ(SettingsOf(watcher)->Target.Get(), b);
  // "extra" is a child the scene adds beneath the copy. It belongs to the scene's ids, so the
  // watcher can name it, and its own "b" is looked up there too.
  EXPECT_EQ(SettingsOf(watcher)->Peer.Get(), SettingsOf(ChildNamed(*b, "Extra")));
  EXPECT_EQ(SettingsOf(ChildNamed(*b, "Extra"))->Target.Get(), b);
}

TEST_F(SceneFileTest, ACopyOfALiveObjectRemapsReferencesInsideItAndKeepsTheOnesOutside) {
  SceneObject* outside = Create("Outside");
  SceneObject* original = Create("Original");
  original->GetTransform().SetPosition({0, 3, 0});
  SceneObject* part = Create("Part");
  part->GetTransform().SetParent(&original->GetTransform(), false);
  Settings* s = original->AddComponent<Settings>();
  Settings* partSettings = part->AddComponent<Settings>();
  // The next lines set up both sorts of reference: Target and Peer point inside the object being
  // copied, while the event and the part's Target point to an object that is not copied.
  s->Target = part;
  s->Peer = partSettings;
  s->Speed = 42;  // changed at run time: copies take the current values
  s->Template = engine.GetAssets().Load<ObjectTemplate>("templates/beacon.json");
  s->OnFire.AddListener(EventBinding{outside, "SetActive", SettingValue(false)});
  partSettings->Target = outside;

  // This call takes a live object instead of a template, so the source is its present state and
  // not a file.
  SceneObject* copy = engine.Instantiate(*original);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_EQ(copy->Name(), "Original(Clone)");
  EXPECT_NEAR(copy->GetTransform().Position().y, 3, 1e-5f);
  SceneObject* copiedPart = ChildNamed(*copy, "Part");
  ASSERT_NE(copiedPart, nullptr);
  Settings* c = SettingsOf(copy);
  // Comparing with the copied part matters: a plain member copy would leave this pointing at the
  // original's part.
  EXPECT_EQ(c->Target.Get(), copiedPart);
  EXPECT_EQ(c->Peer.Get(), SettingsOf(copiedPart));
  EXPECT_FLOAT_EQ(c->Speed, 42);
  EXPECT_EQ(c->Template, s->Template) << "assets are shared, not copied";
  EXPECT_EQ(SettingsOf(copiedPart)->Target.Get(), outside) << "references outside stay";
  // The listener was copied with its outside target and its argument, so invoking the copy's event
  // deactivates "Outside" itself.
  c->OnFire.Invoke();
  EXPECT_FALSE(outside->ActiveSelf());
}

// One bad file per case. Every scene holds an object "Doomed" with a recording component before
// the fault, so that anything built from it would show.
struct BadCase {
  // Shown in the trace when a case fails. The test also compares it with "scene file that is a
  // folder" to set that case up, so that text must change in both places.
  std::string what;
  std::string scene;  // empty: the file is missing
  // Each part must occur somewhere in the single error message; their order is not checked. This
  // leaves out the varying text between them, such as the folder of the file.
  std::vector<std::string> expected;
};

// The given text becomes the second object of the list, which is why the expected places begin
// with /objects/1. The id "rec" of the first object is also what the duplicate id case collides
// with.
std::string BadScene(const std::string& second) {
  return R"({"name": "Bad", "objects": [)"
         R"({"name": "Doomed", "components": [{"type": "RecordingComponent", "id": "rec"}]}, )" +
         second + "]}";
}

// Puts the text at /objects/1/components/0/settings. The object's id "faulty" gives the reference
// cases something to name that exists but has the wrong type or lacks the component.
std::string WithSettings(const std::string& settings) {
  return BadScene(R"({"name": "Faulty", "id": "faulty", "components": [{"type": "Settings",
      "settings": )" +
                  settings + "}]}");
}

// `open` `count` times, then `inner`, then `close` as often.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close,
                   int count) {
  // Nested("[", "1", "]", 2) gives [[1]]; a count of 0 gives just the inner text.
  std::string text;
  for (int i = 0; i < count; ++i) text += open;
  text += inner;
  for (int i = 0; i < count; ++i) text += close;
  return text;
}

// The table runs from unreadable files through wrong structure, settings, references and assets to
// values and nesting past the limits. The templates it names are written by the test below, except
// none.json, which has to stay absent. Misspelled keys such as "nmae" are quoted in the expected
// errors, so correcting them would break their cases.
std::vector<BadCase> BadCases() {
  // The range cases meet two limits. 1e400 is past the largest double, about 1.8e308, and fails as
  // a number anywhere in a file. 1e39 and -3.5e38 fit a double but pass the float limit of about
  // 3.4e38, so they fail only where a float is filled.
  return {
      {"missing file", "", {"scenes/bad.json", "scene not found"}},
      {"not JSON",
       R"({"name": "Bad", "objects": [{"name": "Doomed",, }]})",
       {"bad.json:1:", "not valid JSON"}},
      {"not an object", "[1, 2]", {"bad.json", "a scene file holds an object"}},
      {"name not a string",
       R"({"name": 5, "objects": []})",
       {"bad.json: /name: expected a string"}},
      {"no objects", R"({"name": "Bad"})", {"bad.json: /objects: a scene needs a list"}},
      {"unknown object key",
       BadScene(R"({"nmae": "X"})"),
       {"bad.json: /objects/1: unknown key \"nmae\""}},
      {"bad position",
       BadScene(R"({"position": [1, 2]})"),
       {"bad.json: /objects/1/position: expected a list of 3 numbers"}},
      {"unknown class",
       BadScene(R"({"children": [{"components": [{"type": "Nope"}]}]})"),
       {"bad.json: /objects/1/children/0/components/0/type: unknown component class \"Nope\""}},
      {"unknown setting",
       WithSettings(R"({"Sped": 2})"),
       {"bad.json: /objects/1/components/0/settings/Sped: Settings has no setting \"Sped\""}},
      {"text for a number",
       WithSettings(R"({"Speed": "fast"})"),
       {"bad.json: /objects/1/components/0/settings/Speed: expected a number, got a string"}},
      {"fraction for an integer",
       WithSettings(R"({"Count": 1.5})"),
       {"settings/Count: expected an integer"}},
      {"short vector",
       WithSettings(R"({"Offset": [1, 2]})"),
       {"settings/Offset: expected a 3-vector"}},
      {"unknown enum name",
       WithSettings(R"({"Pace": "Warp"})"),
       {"settings/Pace: unknown value \"Warp\""}},
      {"bad list item",
       WithSettings(R"({"Weights": [1, "x"]})"),
       {"settings/Weights: [1]: expected a number"}},
      {"reference to nothing",
       WithSettings(R"({"Target": {"ref": "ghost"}})"),
       {"settings/Target: reference \"ghost\" names nothing in this file"}},
      {"reference of the wrong type",
       WithSettings(R"({"Peer": {"ref": "faulty"}})"),
       {"settings/Peer: reference \"faulty\" is not of the expected type"}},
      {"component missing on the object",
       WithSettings(R"({"Peer": {"ref": "faulty", "component": "RecordingComponent"}})"),
       {"settings/Peer: object \"faulty\" has no RecordingComponent component"}},
      {"missing asset",
       WithSettings(R"({"Template": "templates/none.json"})"),
       {"settings/Template: asset not found: templates/none.json"}},
      {"missing template",
       BadScene(R"({"template": "templates/none.json"})"),
       {"bad.json: /objects/1/template: asset not found: templates/none.json"}},
      {"bad template",
       BadScene(R"({"template": "templates/broken.json"})"),
       {"bad.json: /objects/1/template: ",
        "broken.json: /object/components/0/type: unknown component class \"Nope\""}},
      {"template not JSON",
       BadScene(R"({"template": "templates/notjson.json"})"),
       {"bad.json: /objects/1/template: ", "notjson.json:1:", "not valid JSON"}},
      {"unbound event method",
       WithSettings(R"({"OnFire": [{"target": {"ref": "faulty"}, "method": "Nope"}]})"),
       {"settings/OnFire: [0]: \"Nope\" is not a bound method of the target"}},
      {"duplicate id", BadScene(R"({"id": "rec"})"), {"bad.json: /objects/1/id: duplicate id"}},
      // Hostile input: numbers past double and float range, nesting without end, templates
      // that include themselves.
      {"number past double range",
       BadScene(R"({"position": [0, 1e400, 0]})"),
       {"bad.json: /objects/1/position/1: number out of range, got 1e400"}},
      {"a file holding only a huge number", "4e922", {"bad.json: /: number out of range"}},
      {"number past float range in a pose",
       BadScene(R"({"scale": [1, 1, 1e39]})"),
       {"bad.json: /objects/1/scale/2: expected a number a float can hold, got 1e+39"}},
      {"number past float range in a quaternion",
       BadScene(R"({"rotation": [0, 0, -1e39, 1]})"),
       {"bad.json: /objects/1/rotation/2: expected 3 Euler angles or a quaternion"}},
      {"number past float range in a setting",
       WithSettings(R"({"Speed": 1e39})"),
       {"settings/Speed: expected a number a float can hold, got 1e+39"}},
      {"number past float range in a vector setting",
       WithSettings(R"({"Offset": {"x": 0, "y": -3.5e38, "z": 0}})"),
       {"settings/Offset: expected a number a float can hold"}},
      {"children nested without end",
       BadScene(Nested(R"({"children": [)", "{}", "]}", 9000)),
       {"bad.json: /objects/1/children/0/children/0/", "nested deeper than 128 levels"}},
      {"setting values nested without end",
       WithSettings(R"({"Weights": )" + Nested("[", "1", "]", 25000) + "}"),
       {"bad.json: /objects/1/components/0/", "nested deeper than 128 levels"}},
      {"template including itself",
       BadScene(R"({"template": "templates/self.json"})"),
       {"bad.json: /objects/1/template: ", "self.json: the template includes itself"}},
      {"templates including each other",
       BadScene(R"({"template": "templates/ping.json"})"),
       {"bad.json: /objects/1/template: ",
        "ping.json: the template includes itself (ping.json -> pong.json -> ping.json)"}},
      {"scene file that is a folder", "", {"scenes/bad.json: scene not found"}},
  };
}

TEST_F(SceneFileTest, ABadSceneGivesOneErrorNamingTheFileAndPlaceAndLeavesNothingBehind) {
  // The scene's error must carry the template's error within it, so the expected parts name both
  // files, each with its own place.
  files.Write("templates/broken.json",
              R"({"object": {"name": "Broken", "components": [{"type": "Nope"}]}})");
  files.Write("templates/notjson.json", R"({"object": )");
  files.Write("templates/self.json",
              R"({"object": {"name": "Self", "children": [{"template": "templates/self.json"}]}})");
  // These two include each other, so loading ping.json comes back to ping.json by way of
  // pong.json. The error spells out that chain, starting from the template the scene asked for.
  files.Write("templates/ping.json", R"({"object": {"template": "templates/pong.json"}})");
  files.Write("templates/pong.json", R"({"object": {"template": "templates/ping.json"}})");
  // Taken once before the loop, so a scene left behind by one case would also fail the cases after
  // it.
  const std::size_t scenesBefore = engine.LoadedScenes().size();
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.what);
    // Removes a file or a folder and does nothing when neither exists, so each case starts without
    // a bad.json whatever the one before it left.
    std::filesystem::remove_all(files.Path() / "scenes/bad.json");
    // An empty text writes nothing, which leaves the file missing for the first case and the path
    // free for the folder in the last.
    if (!c.scene.empty()) files.Write("scenes/bad.json", c.scene);
    if (c.what == "scene file that is a folder")
      std::filesystem::create_directories(files.Path() / "scenes/bad.json");
    // Assets are shared by path, so the cache is emptied to make each case read its templates from
    // disk again.
    engine.GetAssets().ClearCache();
    log.Clear();
    // The call log is shared by the whole test program, so hooks recorded earlier would otherwise
    // count against this case.
    testing::CallLog::Shared().Clear();

    // A pointer that is neither null nor valid: only LoadScene itself can turn it into the null
    // expected below. It is never dereferenced.
    Scene* loaded = reinterpret_cast<Scene*>(1);
    const std::string error = engine.LoadScene("scenes/bad.json", &loaded);
    for (const std::string& part : c.expected) EXPECT_THAT(error, HasSubstr(part));
    EXPECT_EQ(loaded, nullptr);
    // Compares the whole list, so a second error, or a logged text that differs from the returned
    // one, fails the case.
    EXPECT_EQ(log.Messages(LogLevel::Error), std::vector<std::string>{error}) << "one error";
    // "Doomed" stands before the fault in the scenes that hold it, so it may already have been
    // built when the fault is met. Counting live objects catches it even if it belongs to no
    // loaded scene.
    EXPECT_EQ(LiveObjectsNamed("Doomed"), 0);
    EXPECT_EQ(LiveObjectsNamed("Faulty"), 0);
    EXPECT_TRUE(testing::CallLog::Shared().Calls().empty()) << "no hook of the bad scene ran";
    EXPECT_EQ(engine.GetSceneByName("Bad"), nullptr);
    EXPECT_EQ(engine.LoadedScenes().size(), scenesBefore);
    EXPECT_EQ(engine.ActiveScene(), scene);
  }
}

TEST_F(SceneFileTest, ABadSceneLoadedAsynchronouslyReportsDoneWithTheErrorAndLeavesNothing) {
  files.Write("scenes/bad.json", WithSettings(R"({"Speed": "fast"})"));
  auto op = engine.LoadSceneAsync("scenes/bad.json");
  // The call only queues the load: even a bad file is not reported until a frame has run.
  EXPECT_FALSE(op->IsDone());
  Frames(1);
  // A failed load is done as well, so code that waits on IsDone must also ask Failed.
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(op->Failed());
  EXPECT_THAT(op->Error(), HasSubstr("settings/Speed: expected a number"));
  EXPECT_EQ(engine.GetSceneByName("Bad"), nullptr);
  EXPECT_EQ(LiveObjectsNamed("Doomed"), 0);
  Frames(1);
  // Counted after a second frame, so the test accepts objects of that name lasting through the
  // first.
  EXPECT_EQ(LiveObjectsNamed("(building)"), 0);
}

TEST_F(SceneFileTest, ATemplateWhoseReferencesFailGivesNoCopyAndOneError) {
  files.Write("templates/badref.json", R"({"object": {"name": "Ghostly", "components": [
    {"type": "Settings", "settings": {"Target": {"ref": "ghost"}}}]}})");
  auto t = engine.GetAssets().Load<ObjectTemplate>("templates/badref.json");
  // The template itself loads, since its JSON and class names are good. The reference "ghost" is
  // looked up only when a copy is made, so that is where the failure appears.
  ASSERT_TRUE(t);
  EXPECT_EQ(engine.Instantiate(*t), nullptr);
  ASSERT_EQ(log.Count(LogLevel::Error), 1);
  // Though the fault shows up at Instantiate, the message still names the template file and the
  // place of the setting in it.
  EXPECT_THAT(log.Messages(LogLevel::Error)[0],
              HasSubstr("badref.json: /object/components/0/settings/Target: reference \"ghost\""));
  EXPECT_EQ(LiveObjectsNamed("Ghostly"), 0);
}

TEST_F(SceneFileTest, NamedResourcesAreDataAssetsAndTheirFaultsNameFileAndPlace) {
  // LoadResource is given the bare name "Tuning" and finds resources/Tuning.json.
  files.Write("resources/Tuning.json", R"({"class": "Tuning", "settings": {"Gain": 2.5}})");
  files.Write("resources/BadType.json", R"({"class": "Tuning", "settings": {"Gain": "loud"}})");
  files.Write("resources/BadClass.json", R"({"class": "Nope"})");
  files.Write("resources/BadSetting.json", R"({"class": "Tuning", "settings": {"Gian": 2}})");
  files.Write("resources/BadJson.json", R"({"class": )");
  auto tuning = engine.GetAssets().LoadResource<Tuning>("Tuning");
  ASSERT_TRUE(tuning);
  EXPECT_FLOAT_EQ(tuning->Gain, 2.5f);
  EXPECT_EQ(tuning->Curve, "linear") << "unset settings keep the class's default";
  // OnCreate has already run by the time the load returns.
  EXPECT_TRUE(tuning->created);
  EXPECT_EQ(tuning->Name(), "Tuning");

  struct Case {
    std::string name, expected;
  };
  // Covers a missing file, a value of the wrong kind, an unknown class, broken JSON and an unknown
  // setting. A fault in the settings gives no asset at all rather than one filled halfway.
  for (const Case& c :
       {Case{"Missing", "asset not found: resources/Missing.json"},
        Case{"BadType", "BadType.json: /settings/Gain: expected a number"},
        Case{"BadClass", "BadClass.json: /class: \"Nope\""}, Case{"BadJson", "BadJson.json:1:"},
        Case{"BadSetting", "BadSetting.json: /settings/Gian: Tuning has no setting"}}) {
    // Declared inside the loop, so a text left from an earlier resource cannot satisfy the check
    // for this one.
    std::string error;
    EXPECT_EQ(engine.GetAssets().LoadResource<Tuning>(c.name, &error), nullptr) << c.name;
    EXPECT_THAT(error, HasSubstr(c.expected));
  }
}

}  // namespace
}  // namespace kelvaron
