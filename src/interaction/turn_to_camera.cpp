/*
 * Turns a transform towards the camera as a coroutine, one step per frame, between two rotations
 * fixed at the beginning, so a camera that moves meanwhile is not followed.
 */
#include "interaction/turn_to_camera.hpp"

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"

namespace kelvaron {

Sequence TurnToFaceCamera(Engine& engine, Transform& own, float duration) {
  Camera* camera = Camera::Main(engine);
  if (!camera) co_return;
  Vec3 direction = camera->GetTransform().Position() - own.Position();
  // Dropping the height difference keeps the look direction level, so the object does not tilt.
  direction.y = 0.0f;
  if (glm::dot(direction, direction) < 1e-10f) co_return;
  const Quat from = own.Rotation();
  const Quat to = math::LookRotation(direction);
  float elapsed = 0.0f;
  while (elapsed < duration) {
    own.SetRotation(math::Nlerp(from, to, 2.0f * elapsed));
    elapsed += engine.GetTime().DeltaTime();
    co_await EndOfFrame{};
  }
  co_await EndOfFrame{};
}

}  // namespace kelvaron
