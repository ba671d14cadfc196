#pragma once
// What a scene controller that owns a walking character offers to effects that follow it: the
// character's object (null while there is none).
namespace kelvaron {

class SceneObject;

class AvatarSource {
 public:
  virtual ~AvatarSource() = default;
  virtual SceneObject* AvatarObject() const = 0;
};

}  // namespace kelvaron
