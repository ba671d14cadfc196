// Every shipped demo, loaded into the base scene as the carousel loads it, lays out its controls
// without overlaps on small, common and large screens in all four orientations: no two of the
// buttons, toggles, sliders, captions and indicator lights that show at once share a pixel, each
// lies on the screen, and inside a control no box covers its label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/android_bridge.hpp"
#include "backends/desktop/app_services.hpp"
#include "backends/desktop/screen_orientation.hpp"
#include "backends/physics/bullet_physics_world.hpp"
#include "backends/vimbra/vimbra_engine_system.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_layout.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/engine_fixture.hpp"
#include "ui/carousel_movement.hpp"
#include "ui/demo_catalog.hpp"
#include "ui/loading_spinner.hpp"
#include "ui/device_orientation_init.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron::testing {
namespace {

// The app's stack without a renderer: the AR runtime on the room, physics, the desktop stand-ins
// and the UI, on a screen of the given size held in the given orientation.
struct AppRig {
  AppRig(Vec2i screen, ScreenOrientation orientation) {
    DepthSource::ResetClassState();
    DeviceOrientationInit::DeviceOrientationInstance = DeviceOrientation::Unknown;
    if (const char* assets = std::getenv("KELVARON_ASSETS")) engine.GetAssets().SetRoot(assets);
    engine.GetTime().SetFixedFrameTime(1.0f / 30.0f);
    engine.GetInput().SetScreenSize(screen.x, screen.y);
    TurnScreen(engine.GetInput(), orientation);
    const Vec2 turned = engine.GetInput().ScreenSize();
    vimbra::VimbraRuntimeOptions options;
    options.screenSize = {int(turned.x), int(turned.y)};
    options.orientation = orientation;
    options.sensors.cameraSize = {160, 120};
    auto created = vimbra::VimbraRuntime::Create("room", options);
    if (!created) {
      ADD_FAILURE() << created.Error();
      return;
    }
    runtime = std::move(created).Value();
    ar = std::make_unique<vimbra::VimbraEngineSystem>(engine, *runtime);
    physics = std::make_unique<BulletPhysicsWorld>(engine);
    bridge = std::make_unique<DesktopAndroidBridge>(engine);
    app = std::make_unique<DesktopAppServices>(engine, data.Path().string());
    ui = std::make_unique<UiSystem>(engine);
  }
  ~AppRig() {
    engine.Shutdown();
    ui.reset();
    app.reset();
    bridge.reset();
    physics.reset();
    ar.reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step();
  }
  // Switches to a demo through the app's scene switcher and lets it settle: loaded, the loading
  // spinner gone, and every canvas of the demo shown (controls that show once something is
  // placed, or on a tap, count as much as those shown at once).
  bool Switch(const std::string& scene) {
    SceneSwitcher* switcher = SceneSwitcher::Instance.Get();
    if (!switcher) return false;
    switcher->LoadScene(scene);
    const auto loading = [&] {
      const LoadingSpinner* spinner = LoadingSpinner::Instance.Get();
      return !switcher->SceneChangeComplete() || switcher->CurrentScene() != scene ||
             (spinner && spinner->GetObject().ActiveInHierarchy());
    };
    for (int i = 0; i < 300 && loading(); ++i) Frames(1);
    Scene* loaded = engine.GetSceneByName(scene);
    for (Canvas* canvas : engine.FindObjectsOfType<Canvas>(true))
      if (canvas->GetObject().GetScene() == loaded) canvas->SetEnabled(true);
    Frames(2);
    return switcher->SceneChangeComplete() && switcher->CurrentScene() == scene;
  }

  LogCapture log;
  TempDir data;
  Engine engine;
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<vimbra::VimbraEngineSystem> ar;
  std::unique_ptr<BulletPhysicsWorld> physics;
  std::unique_ptr<DesktopAndroidBridge> bridge;
  std::unique_ptr<DesktopAppServices> app;
  std::unique_ptr<UiSystem> ui;
};

struct Box {
  std::string name;
  Rect rect;  // screen pixels, axis-aligned around the element's corners
  bool text = false;
};

std::string PathOf(const SceneObject& o) {
  std::string path = o.Name();
  for (const Transform* t = o.GetTransform().Parent(); t; t = t->Parent())
    path = t->Object().Name() + "/" + path;
  return path;
}

Rect ScreenBounds(const UiElement& e) {
  Vec2 lo(1e30f), hi(-1e30f);
  for (Vec2 c : e.ScreenCorners()) {
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  }
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// How far two rectangles overlap along their narrower direction (0 when they do not).
float Overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? std::min(w, h) : 0.0f;
}

// The loading spinner is an overlay that shows while a demo loads (or works), not a control.
bool UnderSpinner(const SceneObject& o) {
  for (const Transform* t = &o.GetTransform(); t; t = t->Parent())
    if (t->Object().GetComponent<LoadingSpinner>()) return true;
  return false;
}

bool UnderSelectable(const SceneObject& o) {
  for (const Transform* t = &o.GetTransform(); t; t = t->Parent())
    if (const auto* s = t->Object().GetComponent<Selectable>(); s && s->Enabled()) return true;
  return false;
}

// What a person sees and touches: the controls, the texts outside them and the small images
// outside them that stand alone (indicator lights, the carousel's strip); and, per control, the
// images and texts inside it, which must not cover one another either.
struct Layout {
  std::vector<Box> shown;
  std::vector<std::vector<Box>> insides;
};

Layout Measure(Engine& engine) {
  const Vec2 screen = engine.GetInput().ScreenSize();
  Layout layout;
  std::vector<std::pair<const SceneObject*, Box>> graphics;
  ui_layout::ForEachGraphic(engine, screen, [&](Graphic& g, const UiElement& e, const GroupState& group) {
    const SceneObject& o = g.GetObject();
    if (group.alpha <= 0.0f || UnderSpinner(o)) return;
    const bool isText = dynamic_cast<const Text*>(&g) != nullptr;
    const Box box{PathOf(o), ScreenBounds(e), isText};
    if (box.rect.width < 1 || box.rect.height < 1) return;
    graphics.emplace_back(&o, box);
    const auto* text = dynamic_cast<const Text*>(&g);
    if (text && text->Content.empty()) return;
    if (o.GetComponent<Selectable>() && o.GetComponent<Selectable>()->Enabled()) {
      layout.shown.push_back(box);
      return;
    }
    if (UnderSelectable(o)) return;
    const bool standalone = o.GetTransform().Children().empty();
    const bool small = box.rect.width * box.rect.height < 0.25f * screen.x * screen.y;
    if (text || (standalone && small)) layout.shown.push_back(box);
  });
  // Inside each control: its descendants' graphics (not its own), texts against images.
  for (const auto& [owner, ownerBox] : graphics) {
    const auto* s = owner->GetComponent<Selectable>();
    if (!s || !s->Enabled()) continue;
    std::vector<Box> inside;
    for (const auto& [o, box] : graphics)
      for (const Transform* t = o->GetTransform().Parent(); t; t = t->Parent())
        if (&t->Object() == owner) {
          inside.push_back(box);
          break;
        }
    if (inside.size() > 1) layout.insides.push_back(inside);
  }
  return layout;
}

std::string Describe(const Box& b) {
  char text[160];
  std::snprintf(text, sizeof text, " at (%.0f, %.0f) %.0f x %.0f", b.rect.x, b.rect.y, b.rect.width,
                b.rect.height);
  return b.name + text;
}

// With `textsOnImages`, only a text and an image are a pair (a checkmark sits in its box).
void ExpectNoOverlaps(const std::vector<Box>& boxes, const std::string& where,
                      bool textsOnImages = false) {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      if (!textsOnImages || boxes[i].text != boxes[j].text) {
        EXPECT_LT(Overlap(boxes[i].rect, boxes[j].rect), 1.0f)
            << where << ": " << Describe(boxes[i]) << " overlaps " << Describe(boxes[j]);
      }
}

const char* Name(ScreenOrientation o) {
  switch (o) {
    case ScreenOrientation::Portrait: return "portrait";
    case ScreenOrientation::LandscapeLeft: return "landscape-left";
    case ScreenOrientation::LandscapeRight: return "landscape-right";
    case ScreenOrientation::PortraitUpsideDown: return "portrait-upside-down";
    default: return "other";
  }
}

TEST(DemoLayout, NoTwoControlsOverlapOnAnyScreenInAnyOrientation) {
  const Vec2i sizes[] = {{540, 1170}, {270, 585}, {1080, 2340}};
  const ScreenOrientation orientations[] = {
      ScreenOrientation::Portrait, ScreenOrientation::LandscapeLeft,
      ScreenOrientation::PortraitUpsideDown, ScreenOrientation::LandscapeRight};
  for (Vec2i size : sizes)
    for (ScreenOrientation orientation : orientations) {
      AppRig rig(size, orientation);
      ASSERT_TRUE(rig.runtime);
      Scene* base = nullptr;
      ASSERT_EQ(rig.engine.LoadScene("base", &base), "");
      rig.engine.SetActiveScene(base);
      rig.Frames(3);
      // The ring would call back the demo it rests on; this test switches demos itself.
      for (CarouselMovement* ring : rig.engine.FindObjectsOfType<CarouselMovement>())
        ring->SetEnabled(false);
      auto* catalog = rig.engine.FindObjectOfType<DemoCatalog>();
      ASSERT_NE(catalog, nullptr);
      ASSERT_GE(catalog->Demos().size(), 20u);
      const Vec2 screen = rig.engine.GetInput().ScreenSize();
      for (const DemoCatalog::Demo& demo : catalog->Demos()) {
        const std::string where = demo.name + " at " + std::to_string(int(screen.x)) + "x" +
                                  std::to_string(int(screen.y)) + " " + Name(orientation);
        SCOPED_TRACE(where);
        ASSERT_TRUE(rig.Switch(demo.name))
            << where << ": the switcher is on \"" << SceneSwitcher::Instance->CurrentScene()
            << "\"" << (SceneSwitcher::Instance->SceneChangeComplete() ? "" : " (switching)")
            << "; errors: " << ::testing::PrintToString(rig.log.Messages(LogLevel::Error));
        const Layout layout = Measure(rig.engine);
        EXPECT_GE(layout.shown.size(), 2u) << where;
        ExpectNoOverlaps(layout.shown, where);
        for (const std::vector<Box>& inside : layout.insides) ExpectNoOverlaps(inside, where, true);
        for (const Box& b : layout.shown) {
          EXPECT_GE(b.rect.x, -1.0f) << where << ": " << Describe(b) << " is off the screen";
          EXPECT_GE(b.rect.y, -1.0f) << where << ": " << Describe(b) << " is off the screen";
          EXPECT_LE(b.rect.x + b.rect.width, screen.x + 1.0f) << where << ": " << Describe(b);
          EXPECT_LE(b.rect.y + b.rect.height, screen.y + 1.0f) << where << ": " << Describe(b);
        }
      }
    }
}

}  // namespace
}  // namespace kelvaron::testing
