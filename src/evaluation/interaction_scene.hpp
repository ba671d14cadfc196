#pragma once
// A headless scene for judging the interaction demos' own components (laser, paint, the walking
// character) as the app wires them, without rendering: the desktop AR runtime over the cell's world
// with its sensor profile and seed, bound as the engine's AR session and as the C library's current
// session (so the depth hub reads it), Bullet physics, and a main camera that the runtime moves.
// The camera is held where the world's camera path is halfway (as the rendered judges see it), or
// at the pose of the path nearest halfway whose view a judge asks for (one that shows a floor to
// walk on); the judge may turn it from there. Every Step advances the runtime and the engine by one frame at
// 30 frames a second, so a cell's numbers follow from the cell alone.
//
// The depth hub's class-level state is fresh when the scene opens and when it closes, so scenes
// run one after another in a process (never two at once).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backends/physics/bullet_physics_world.hpp"
#include "backends/vimbra/vimbra_engine_system.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/result.hpp"
#include "engine/engine.hpp"
#include "evaluation/evaluation_cell.hpp"

namespace kelvaron {
class Camera;
}

namespace kelvaron::evaluation {

class InteractionScene {
 public:
  // The scene on the cell's world, with the camera held halfway along its path and the depth hub
  // started (a few frames run); fails when the world or profile does not open. With `wanted`, the
  // camera is held at the pose nearest halfway, of poses a third of a second apart along the
  // path, whose frame it accepts (halfway when it accepts none).
  static Result<std::unique_ptr<InteractionScene>> Open(
      const EvaluationCell& cell, const std::function<bool(const vimbra::VimbraFrame&, const vimbra::WorldTracer&)>& wanted = {});
  ~InteractionScene();
  InteractionScene(const InteractionScene&) = delete;
  InteractionScene& operator=(const InteractionScene&) = delete;

  void Step(int frames = 1);
  // Turns the held camera, from where it stands, to look at a world point, upright.
  void LookAt(const Vec3& target);
  // The camera's pose as held halfway along the path.
  const Pose& HalfwayPose() const { return _halfway; }
  void Hold(const Pose& pose);

  Vec3 Eye() const;
  const vimbra::VimbraFrame& Frame() const { return runtime->CurrentFrame(); }
  const vimbra::WorldTracer& Tracer() const { return runtime->Simulator().Tracer(); }
  // The true surface straight below a point, from half a metre above it (metres of height), or
  // none within 3 m.
  std::optional<float> TrueHeightBelow(const Vec3& p) const;

  Engine engine;
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<vimbra::VimbraEngineSystem> system;
  std::unique_ptr<BulletPhysicsWorld> physics;
  Camera* camera = nullptr;

 private:
  InteractionScene() = default;
  Pose _halfway;
};

}  // namespace kelvaron::evaluation
