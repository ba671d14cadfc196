/*
 * Sets the engine clock's fixed frame time once, in OnCreate.
 */
#include "engine/samples/fixed_frame_rate.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/samples/sample_log.hpp"

namespace kelvaron {

void FixedFrameRate::OnCreate() {
  Time& time = GetEngine().GetTime();
  // A frame time set earlier wins, and a rate of 0 or less would give no usable step.
  if (time.FixedFrameTime() > 0 || FramesPerSecond <= 0) return;
  time.SetFixedFrameTime(1.0f / static_cast<float>(FramesPerSecond));
  SampleLog(*this, "frames advance the clock by 1/" + std::to_string(FramesPerSecond) + " s");
}

KELVARON_REGISTER_CLASS(FixedFrameRate, [](auto& c) {
  c.Field("FramesPerSecond", &FixedFrameRate::FramesPerSecond);
})

}  // namespace kelvaron
