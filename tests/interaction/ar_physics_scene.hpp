#pragma once
// The headless AR scene of the effect tests with Bullet physics and the depth hub: the runtime is
// bound to the C library, the hub's class state is fresh, and each Step advances the runtime and
// then the engine by one frame, so the hub, the camera and the physics all see the same frame.
#include <cctype>
#include <memory>
#include <string>

#include "backends/physics/bullet_physics_world.hpp"
#include "backends/vimbra/vimbra_frame.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "effects/ar_test_scene.hpp"

namespace kelvaron::testing {

class ArPhysicsScene : public ArTestScene {
 public:
  static constexpr double kFrameTime = 1.0 / 30.0;

  // `sensor` names a sensor profile; empty keeps "ideal".
  ArPhysicsScene(Vec2i screen, ScreenOrientation orientation, const std::string& world = "room",
                 const std::string& sensor = "")
      : ArTestScene(screen, orientation, world, sensor),
        physics(engine) {
    if (runtime) vimbra::VimbraRuntime::SetCurrent(runtime.get());
  }
  ~ArPhysicsScene() {
    engine.Shutdown();
    if (runtime && vimbra::VimbraRuntime::Current() == runtime.get())
      vimbra::VimbraRuntime::SetCurrent(nullptr);
  }

  // The camera (its screen-oriented pose) at `position`, looking at `lookAt`, from the next frame.
  void View(Vec3 position, Vec3 lookAt) {
    runtime->SetCameraPose({position, math::LookRotation(lookAt - position)});
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      runtime->Update(kFrameTime);
      engine.Step(static_cast<float>(kFrameTime));
    }
  }
  const vimbra::VimbraFrame& Frame() const { return runtime->CurrentFrame(); }

  BulletPhysicsWorld physics;
};

// A portrait and a landscape screen, small enough for the software rasteriser.
struct OrientedScreen {
  ScreenOrientation orientation;
  Vec2i size;
};
inline const OrientedScreen kScreens[] = {
    {ScreenOrientation::Portrait, {270, 585}},
    {ScreenOrientation::LandscapeLeft, {585, 270}},
};

// A test-name-safe name of the screen.
inline std::string ScreenName(const OrientedScreen& screen) {
  std::string name;
  for (char c : std::string(ToString(screen.orientation)))
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

}  // namespace kelvaron::testing
