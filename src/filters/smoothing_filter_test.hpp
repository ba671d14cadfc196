#pragma once
// A bench for the filters: every frame it puts a clean sample at the mouse (2 m in front of the
// main camera, rolled by the scroll wheel), a noisy copy of it to the right and the filtered noisy
// copy to the left, so the smoothing can be seen side by side. A click freezes the clean position.
// The filtered object must carry a PositionFilter and a QuaternionFilter; unset objects are skipped.
#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

class SmoothingFilterTest : public Component {
 public:
  static constexpr float _testObjectZOffsetM = 2.0f;
  static constexpr float _testObjectXOffsetM = 1.0f;

  Ref<SceneObject> NoisyObject;
  Ref<SceneObject> FilteredObject;
  Ref<SceneObject> NeutralObject;
  float PositionalNoiseM = 0.0f;
  float RotationalNoiseRatio = 0.0f;
  float TestObjectZOffsetM = _testObjectZOffsetM;

  void Update() override;

 private:
  float _mouseScroll = 0.0f;
  bool _detachTestObjects = false;
  Vec3 _prevPos{0.0f};
};

}  // namespace kelvaron
