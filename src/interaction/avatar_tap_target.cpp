/*
 * Turns a tap into a walking target: it looks up the avatar, reads the world point under the first
 * touch from depth, spawns a marker there and hands it to the avatar's controller.
 */
#include "interaction/avatar_tap_target.hpp"

#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/spawn_container.hpp"
#include "interaction/avatar_controller.hpp"
#include "engine/object_template.hpp"
#include "interaction/avatar_navigation_helper.hpp"

namespace kelvaron {

void AvatarTapTarget::MarkTouch() {
  Engine& engine = GetEngine();
  const Input& input = engine.GetInput();
  // Looked up on each call, so an avatar placed after this component started is found.
  SceneObject* andy = engine.FindWithTag("Andy");
  auto* avatar = andy ? andy->GetComponentInChildren<AvatarController>() : nullptr;
  if (input.TouchCount() < 1 || !Marker || !avatar) return;
  const Vec2 p = input.GetTouch(0).position;
  const Vec3 world = DepthSource::GetVertexInWorldSpaceFromScreenXY(static_cast<int>(p.x),
                                                                   static_cast<int>(p.y), nullptr);
  // Rejects a point without usable depth before anything is spawned.
  if (!AvatarNavigationHelper::IsHit(world)) return;
  SceneObject* container = FindOrCreateSpawnContainer(*this, "Waypoints");
  SceneObject* marker = engine.Instantiate(*Marker, &container->GetTransform());
  if (!marker) return;
  // The lift runs along world up, not the surface normal: a hit at y = -1.20 puts the marker at
  // -1.15.
  marker->GetTransform().SetPositionAndRotation(world + Vec3(0, HeightAboveSurfaceM, 0),
                                                Quat(1, 0, 0, 0));
  avatar->AddNewCubeObject(marker);
}

KELVARON_REGISTER_CLASS(AvatarTapTarget, [](auto& c) {
  c.Field("Marker", &AvatarTapTarget::Marker);
  c.Field("HeightAboveSurfaceM", &AvatarTapTarget::HeightAboveSurfaceM);
  c.Method("MarkTouch", &AvatarTapTarget::MarkTouch);
})

}  // namespace kelvaron
