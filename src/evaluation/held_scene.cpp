/*
 * Runs a cell's world to the middle of its camera path, pins the camera there and measures from
 * that spot. SceneHalfway comes first: stepping and aiming use the runtime whose presence it has
 * checked. AimAt runs no frame itself, so StepHeld follows it before a frame is read, for instance
 * by UpwardSurface.
 */
#include "evaluation/held_scene.hpp"

#include <cmath>

#include "core/math_ops.hpp"

namespace kelvaron::evaluation {
namespace {

bool Upward(const vimbra::SurfaceSample& s) {
  // cos 25° is about 0.906: a 20° tilt (0.940) passes, a 30° one (0.866) does not. A ray that hit
  // nothing is refused before its normal is read.
  return s.hit && s.normal.y >= std::cos(glm::radians(25.0f));
}

}  // namespace

int FramesToHalfway(const vimbra::World& world) {
  const auto& path = world.cameraPath;
  // Rounded up: at 30 frames a second a 5.01 s path gives 150.3 / 2 = 75.15, so 76 frames.
  return path.empty() ? 2 : std::max(2, int(std::ceil(path.back().time / kJudgedFrameTime / 2)));
}

Result<std::unique_ptr<ArScene>> SceneHalfway(const EvaluationCell& cell) {
  if (!GlDevice::Get().device) return Fail("no OpenGL context: " + GlDevice::Get().error);
  auto scene = std::make_unique<ArScene>(kJudgedScreen, ScreenOrientation::Portrait, cell.world, cell.sensor,
                                         cell.seed);
  if (!scene->runtime) return Fail("cannot open world \"" + cell.world + "\": " + scene->error);
  const int steps = FramesToHalfway(scene->runtime->GetWorld());
  for (int i = 0; i < steps; ++i) scene->runtime->Update(kJudgedFrameTime);
  // Setting the pose just reached as a fixed one keeps the next updates from moving on along the
  // path.
  scene->runtime->SetCameraPose(scene->runtime->CurrentFrame().CameraPose());
  scene->runtime->Update(kJudgedFrameTime);
  scene->runtime->Update(kJudgedFrameTime);
  return scene;
}

void StepHeld(ArScene& scene, int frames) {
  for (int i = 0; i < frames; ++i) {
    scene.runtime->Update(kJudgedFrameTime);
    scene.engine.Step(static_cast<float>(kJudgedFrameTime));
  }
}

void AimAt(ArScene& scene, const Vec3& target) {
  const Vec3 eye = scene.runtime->CurrentFrame().CameraPose().position;
  scene.runtime->SetCameraPose(Pose{eye, math::LookRotation(target - eye, Vec3(0, 1, 0))});
}

std::optional<vimbra::SurfaceSample> UpwardSurface(
    const vimbra::VimbraFrame& frame, float reach, const SurfaceOrder& better,
    const std::function<bool(Vec2, const vimbra::SurfaceSample&)>& keep) {
  std::optional<vimbra::SurfaceSample> best;
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 9; ++i) {
      // The outermost points are 0.1 and 0.9, so the neighbours 0.05 away stay on the screen.
      const Vec2 uv(0.1f + 0.1f * i, 0.1f + 0.1f * j);
      const vimbra::SurfaceSample s = frame.TrueSurfaceAtScreenUv(uv);
      if (!Upward(s) || s.distance > reach) continue;
      // Away from the surface's edges, where depth is smoothed across the silhouette.
      bool smooth = true;
      for (Vec2 step : {Vec2(0.05f, 0), Vec2(-0.05f, 0), Vec2(0, 0.05f), Vec2(0, -0.05f)}) {
        const vimbra::SurfaceSample n = frame.TrueSurfaceAtScreenUv(uv + step);
        // Each neighbour is compared with the centre, so two opposite ones may differ by almost 2
        // cm.
        smooth = smooth && Upward(n) && std::abs(n.point.y - s.point.y) < 0.01f;
      }
      if (!smooth || (keep && !keep(uv, s))) continue;
      // With a strict `better`, a tie keeps the earlier point, in row order.
      if (!best || better(s, *best)) best = s;
    }
  return best;
}

double Percent(long long part, long long whole) {
  return whole > 0 ? 100.0 * double(part) / double(whole) : std::nan("");
}

}  // namespace kelvaron::evaluation
