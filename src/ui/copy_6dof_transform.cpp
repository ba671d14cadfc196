/*
 * Each Update writes the source's world position and rotation to this object; without a source the
 * object stays where it is.
 */
#include "ui/copy_6dof_transform.hpp"

#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void Copy6DofTransform::Update() {
  SceneObject* source = TransformSource.Get();
  if (!source) return;
  const Transform& s = source->GetTransform();
  GetTransform().SetPositionAndRotation(s.Position(), s.Rotation());
}

KELVARON_REGISTER_CLASS(Copy6DofTransform, [](auto& c) {
  c.Field("TransformSource", &Copy6DofTransform::TransformSource);
})

}  // namespace kelvaron
