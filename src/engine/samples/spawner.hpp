#pragma once
// Spawner: a sequence that copies Template every IntervalS seconds, MaxCount times, into the
// container object "Spawned", each copy a little further along +X.
#include <memory>

#include "core/sequence.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class ObjectTemplate;
class SceneObject;

class Spawner : public Component {
 public:
  std::shared_ptr<ObjectTemplate> Template;
  float IntervalS = 1;
  int MaxCount = 3;
  float SpacingM = 0.5f;

  void Start() override;

 private:
  Sequence Spawn();
  SceneObject* Container();
};

}  // namespace kelvaron
