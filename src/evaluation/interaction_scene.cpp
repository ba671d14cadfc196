#include "evaluation/interaction_scene.hpp"

#include <algorithm>
#include <cmath>

#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "engine/rendering/camera.hpp"
#include "evaluation/held_scene.hpp"

namespace kelvaron::evaluation {
Result<std::unique_ptr<InteractionScene>> InteractionScene::Open(
    const EvaluationCell& cell, const std::function<bool(const vimbra::VimbraFrame&, const vimbra::WorldTracer&)>& wanted) {
  DepthSource::ResetClassState();
  vimbra::VimbraRuntimeOptions options;
  options.sensorProfile = cell.sensor;
  options.sensors.seed = cell.seed;
  options.sensors.threads = 1;  // cells are what runs in parallel
  options.screenSize = kJudgedScreen;
  options.orientation = ScreenOrientation::Portrait;
  // Nothing here looks at the camera image, its largest cost: a quarter of the phone's (the depth
  // images, made from the texture intrinsics scaled, stay the same).
  options.sensors.cameraSize = {160, 120};
  options.sensors.focalLength *= 0.25f;
  options.sensors.principalPoint *= 0.25f;
  auto created = vimbra::VimbraRuntime::Create(cell.world, options);
  if (!created) return Fail("cannot open world \"" + cell.world + "\": " + created.Error());
  std::unique_ptr<InteractionScene> s(new InteractionScene);
  s->runtime = std::move(created).Value();
  // Halfway along the path at the frame judges' rate, then held there.
  const auto& path = s->runtime->GetWorld().cameraPath;
  const int steps = FramesToHalfway(s->runtime->GetWorld());
  for (int i = 0; i < steps; ++i) s->runtime->Update(kJudgedFrameTime);
  s->_halfway = s->runtime->CurrentFrame().CameraPose();
  if (wanted && !path.empty() && !wanted(s->runtime->CurrentFrame(), s->Tracer())) {
    // The path's poses before and after halfway, nearest first; the first the judge wants.
    constexpr double kLook = 1.0 / 3.0;
    const double middle = steps * kJudgedFrameTime;
    for (double offset = kLook; offset <= path.back().time; offset += kLook) {
      std::optional<Pose> found;
      for (const double t : {middle + offset, middle - offset}) {
        if (t < 0 || t > path.back().time || found) continue;
        s->runtime->SetCameraPose(s->runtime->GetCameraPath().Evaluate(t));
        // Two frames, so that depth lagging the pose by one is of the pose looked at.
        s->runtime->Update(kJudgedFrameTime);
        s->runtime->Update(kJudgedFrameTime);
        if (wanted(s->runtime->CurrentFrame(), s->Tracer())) found = s->runtime->CurrentFrame().CameraPose();
      }
      if (found) {
        s->_halfway = *found;
        break;
      }
    }
  }
  s->runtime->SetCameraPose(s->_halfway);

  s->engine.GetInput().SetScreenSize(kJudgedScreen.x, kJudgedScreen.y);
  s->engine.GetInput().SetOrientation(ScreenOrientation::Portrait);
  s->engine.CreateScene("judged");
  SceneObject* cameraObject = s->engine.CreateObject("AR Camera");
  cameraObject->SetTag("MainCamera");
  s->camera = cameraObject->AddComponent<Camera>();
  s->camera->NearClipPlane = 0.03f;
  s->camera->FarClipPlane = 100.0f;
  s->system = std::make_unique<vimbra::VimbraEngineSystem>(s->engine, *s->runtime);
  s->physics = std::make_unique<BulletPhysicsWorld>(s->engine);
  DepthSource::Initialized();  // the attach check puts the hub on the camera
  for (int i = 0; i < 10 && !DepthSource::Initialized(); ++i) s->Step();
  s->Step(2);
  return s;
}

InteractionScene::~InteractionScene() {
  engine.Shutdown();
  physics.reset();
  system.reset();
  runtime.reset();
  DepthSource::ResetClassState();
}

void InteractionScene::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine.Step(static_cast<float>(kJudgedFrameTime));
}

void InteractionScene::Hold(const Pose& pose) { runtime->SetCameraPose(pose); }

void InteractionScene::LookAt(const Vec3& target) {
  const Vec3 eye = _halfway.position;
  Hold({eye, math::LookRotation(target - eye, Vec3(0, 1, 0))});
}

Vec3 InteractionScene::Eye() const { return camera->GetTransform().Position(); }

std::optional<float> InteractionScene::TrueHeightBelow(const Vec3& p) const {
  const auto hit = Tracer().Cast(Vec3(p.x, p.y + 0.5f, p.z), Vec3(0, -1, 0), 3.0f);
  if (!hit.hit) return std::nullopt;
  return hit.point.y;
}

}  // namespace kelvaron::evaluation
