/*
 * Feeds the engine's screen and frame time to the AR runtime, then copies the resulting camera
 * pose and projection onto the main camera.
 */
#include "ar_camera_driver.hpp"

#include "backends/vimbra/vimbra_runtime.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"

namespace kelvaron::app {

void ArCameraDriver::BeginFrame(Engine& engine) {
  const Input& input = engine.GetInput();
  runtime_.SetScreen({input.ScreenWidth(), input.ScreenHeight()}, input.Orientation());
  runtime_.Update(engine.GetTime().DeltaTime());
  Camera* camera = Camera::Main(engine);
  // The runtime has advanced by now, so a scene without a main camera loses only the copy.
  if (!camera) return;
  const IArFrame& frame = runtime_.Frame();
  const Pose pose = frame.CameraPose();
  camera->GetTransform().SetPosition(pose.position);
  camera->GetTransform().SetRotation(pose.rotation);
  camera->SetProjectionMatrix(frame.ProjectionMatrix(camera->NearClipPlane, camera->FarClipPlane));
}

}  // namespace kelvaron::app
