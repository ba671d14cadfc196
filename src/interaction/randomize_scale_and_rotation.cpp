/*
 * Enlarges the object once at start by adding a separate random draw to each axis of its local
 * scale.
 */
#include "interaction/randomize_scale_and_rotation.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

void RandomizeScaleAndRotation::Start() {
  Random& random = GetEngine().GetRandom();
  const Vec3 scale = GetTransform().LocalScale();
  const float x = scale.x, d = Deviantion;
  const float r1 = random.Range(x - d, x + d);
  const float r2 = random.Range(x - d, x + d);
  const float r3 = random.Range(x - d, x + d);
  // With the default 0.006, scale (1, 1, 1) ends between 1.994 and 2.006 per axis, while (1, 2, 3)
  // ends near (2, 3, 4).
  GetTransform().SetLocalScale(scale + Vec3(r1, r2, r3));
}

KELVARON_REGISTER_CLASS(RandomizeScaleAndRotation, [](auto& c) {
  c.Field("Deviantion", &RandomizeScaleAndRotation::Deviantion);
})

}  // namespace kelvaron
