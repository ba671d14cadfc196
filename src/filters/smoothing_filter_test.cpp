/*
 * Update builds one clean pose and one noisy pose per frame and hands them to up to three objects.
 * The noisy pose is drawn once and shared, so the filtered and the noisy object differ only by the
 * filters and their sideways offset. Position comes from the mouse or the previous frame, rotation
 * from the accumulated scroll.
 */
#include "filters/smoothing_filter_test.hpp"

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "filters/position_filter.hpp"
#include "filters/quaternion_filter.hpp"

namespace kelvaron {

void SmoothingFilterTest::Update() {
  Engine& engine = GetEngine();
  Input& input = engine.GetInput();
  if (input.GetMouseButtonDown(0)) _detachTestObjects = !_detachTestObjects;

  // While detached, the previous position is reused and no camera is needed; noise and scroll
  // still apply.
  Vec3 p = _prevPos;
  if (!_detachTestObjects) {
    Camera* camera = Camera::Main(engine);
    // Leaves before the scroll is added, so scrolling during such a frame is lost.
    if (!camera) return;
    const Vec2 mouse = input.MousePosition();
    p = camera->ScreenToWorldPoint(Vec3(mouse.x, mouse.y, TestObjectZOffsetM));
  }
  Random& random = engine.GetRandom();
  // The half makes PositionalNoiseM a diameter: 0.02 shifts the sample by 0.01 m.
  const Vec3 noisy = p + random.OnUnitSphere() * PositionalNoiseM * 0.5f;

  _mouseScroll += input.MouseScrollDelta().y;
  const Quat clean = math::Euler(0.0f, 0.0f, _mouseScroll);
  // A ratio of 0 keeps the clean rotation, 1 takes the random one.
  const Quat noisyRotation = math::Slerp(clean, random.Rotation(), RotationalNoiseRatio);

  if (SceneObject* neutral = NeutralObject.Get()) {
    neutral->GetTransform().SetLocalPosition(p);
    neutral->GetTransform().SetLocalRotation(clean);
  }
  if (SceneObject* filtered = FilteredObject.Get()) {
    auto* position = filtered->GetComponent<PositionFilter>();
    auto* rotation = filtered->GetComponent<QuaternionFilter>();
    // Both filters are required; with one missing, neither position nor rotation is written.
    if (position && rotation) {
      const Vec3 offset(_testObjectXOffsetM * 0.5f, 0.0f, 0.0f);
      // The offset is taken off after filtering, so the filter sees the unshifted position. Half
      // of 1 m to either side leaves the two copies 1 m apart.
      filtered->GetTransform().SetLocalPosition(position->Filter(noisy) - offset);
      filtered->GetTransform().SetLocalRotation(rotation->Filter(noisyRotation));
    }
  }
  if (SceneObject* noisyObject = NoisyObject.Get()) {
    noisyObject->GetTransform().SetLocalPosition(noisy + Vec3(_testObjectXOffsetM * 0.5f, 0, 0));
    noisyObject->GetTransform().SetLocalRotation(noisyRotation);
  }
  _prevPos = p;
}

KELVARON_REGISTER_CLASS(SmoothingFilterTest, [](auto& c) {
  c.Field("NoisyObject", &SmoothingFilterTest::NoisyObject);
  c.Field("FilteredObject", &SmoothingFilterTest::FilteredObject);
  c.Field("NeutralObject", &SmoothingFilterTest::NeutralObject);
  c.Field("PositionalNoiseM", &SmoothingFilterTest::PositionalNoiseM);
  c.Field("RotationalNoiseRatio", &SmoothingFilterTest::RotationalNoiseRatio);
  c.Field("TestObjectZOffsetM", &SmoothingFilterTest::TestObjectZOffsetM);
})

}  // namespace kelvaron
