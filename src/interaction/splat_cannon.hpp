#pragma once
// Fires coloured paint balls from just in front of the main camera at its own object (the reticle
// "Reticle UI" in the scene): each ball flies a ballistic arc computed to land on the object's
// position, and leaves a splat of its colour there, turned as the object is. Balls and splats live
// under the container "Projectiles" of the cannon's scene, created at the first shot; Clear
// empties it, and the container goes with the cannon.
//
// Colours: on start, ParticleMaterials and ProjectileMaterials are rebuilt as tinted copies of
// their first (template) material, one per SplatMaterials entry, unless SplatMaterials and
// ParticleMaterials already match in length. A ball of colour i takes entry i of each list; a list
// that is too short gives its last entry, an empty one none (the templates' own materials stay).
//
// Touch firing (late every frame, with TouchShoot): a touch that begins on the lower 80 % of the
// screen fires, except within one second after Clear.
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Material;
class ObjectTemplate;
class SceneObject;

class SplatCannon : public Component {
 public:
  std::shared_ptr<ObjectTemplate> Projectile;
  float Gravity = 10.0f;      // m/s²
  float Velocity = 5.0f;      // m/s added to the launch-to-target distance
  float ForwardOffset = 0.25f;  // metres in front of the camera
  std::vector<std::shared_ptr<Material>> ParticleMaterials;
  std::vector<std::shared_ptr<Material>> SplatMaterials;
  std::vector<std::shared_ptr<Material>> ProjectileMaterials;
  bool TouchShoot = false;

  void Shoot();
  void Clear();
  // The launch velocity from `proj_pos` to `target` at speed `proj_speed` under `gravity` (the
  // lower of the two arcs), or zero when the target is out of reach.
  static Vec3 CalculateImpulseToDestiny(Vec3 proj_pos, float proj_speed, Vec3 target,
                                        float gravity);

  bool Running() const { return _running; }
  SceneObject* Root() const { return _root.Get(); }

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Sequence ReEnable();
  void BuildColourMaterials();

  Ref<SceneObject> _root;
  bool _running = true;
};

}  // namespace kelvaron
