/*
 * Makes the object a child of the main camera in Start, so that it then moves with the camera;
 * without a main camera it keeps its parent.
 */
#include "ui/place_in_camera_space.hpp"

#include "core/log.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void PlaceInCameraSpace::Start() {
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) {
    Log::Warning("PlaceInCameraSpace on '" + GetObject().Name() + "' found no main camera");
    return;
  }
  GetTransform().SetParent(&camera->GetTransform(), true);
}

KELVARON_REGISTER_CLASS(PlaceInCameraSpace, [](auto&) {})

}  // namespace kelvaron
