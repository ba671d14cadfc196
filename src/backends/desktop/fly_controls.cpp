/*
 * Turns the keys held into a move and a turn of one stored pose, both scaled by the frame's time.
 * When no key is held, or opposite keys cancel out, the pose is left untouched and the result is
 * false.
 */
#include "backends/desktop/fly_controls.hpp"

#include "core/math_ops.hpp"
#include "engine/input.hpp"

namespace kelvaron {

bool FlyControls::Update(const Input& input, float dt) {
  auto axis = [&](const char* plus, const char* minus) {
    return (input.GetKey(plus) ? 1.0f : 0.0f) - (input.GetKey(minus) ? 1.0f : 0.0f);
  };
  float boost = input.GetKey("LeftShift") || input.GetKey("RightShift") ? 3.0f : 1.0f;
  Vec3 move(axis("D", "A"), axis("E", "Q"), axis("W", "S"));
  float yaw = axis("RightArrow", "LeftArrow");
  float pitch = axis("DownArrow", "UpArrow");
  if (move == Vec3(0.0f) && yaw == 0 && pitch == 0) return false;

  // Forward and sideways stay level; up and down are the world's.
  Vec3 forward = _pose.Forward();
  forward.y = 0;
  forward = glm::length(forward) > 1e-6f ? glm::normalize(forward) : Vec3(0, 0, 1);
  // A level forward of (0, 0, 1) gives right as (1, 0, 0), already of unit length.
  Vec3 right(forward.z, 0, -forward.x);
  _pose.position +=
      (right * move.x + Vec3(0, 1, 0) * move.y + forward * move.z) * Speed * boost * dt;
  Quat turn = math::AngleAxis(yaw * TurnSpeed * dt, Vec3(0, 1, 0));
  Quat tilt = math::AngleAxis(pitch * TurnSpeed * dt, Vec3(1, 0, 0));
  // Multiplying on the left turns about the world's axis, on the right about the pose's own.
  _pose.rotation = math::Normalize(turn * _pose.rotation * tilt);
  return true;
}

}  // namespace kelvaron
