#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/math_ops.hpp"
#include "filters/low_pass_filter.hpp"
#include "filters/position_filter.hpp"
#include "filters/quaternion_filter.hpp"
#include "filters/single_value_filter.hpp"
#include "filters/speed_adaptive_filter.hpp"

namespace kelvaron {
namespace {

// A clock the test moves: one sample every 1/60 s unless told otherwise.
struct TestClock {
  double now = 100.0;
  SpeedAdaptiveFilter::Clock Fn() {
    return [this] { return now; };
  }
  void Tick(double dt = 1.0 / 60.0) { now += dt; }
};

TEST(SpeedAdaptiveFilterTest, ZeroSpeedWeightAtTheDefaultsAndFirstSamplePassesUnchanged) {
  SpeedAdaptiveFilter filter(60.0f, 7.0f, 0.5f, 1.0f);
  EXPECT_NEAR(filter.GetWeight(7.0f), 0.42298f, 1e-5f);
  TestClock clock;
  filter.SetClock(clock.Fn());
  EXPECT_FLOAT_EQ(filter.Filter(3.25f), 3.25f);
  EXPECT_FLOAT_EQ(filter.SensorFrequency(), 60.0f);
}

// A clock that stands still or jumps back must neither freeze the output nor push the weights out
// of 0..1; a forward jump only lowers the measured rate.
TEST(SpeedAdaptiveFilterTest, ClockThatStandsStillOrGoesBackKeepsTheLastRate) {
  struct Case {
    const char* name;
    double step;
  };
  for (const Case& c : {Case{"still", 0.0}, Case{"backwards", -3600.0}}) {
    SCOPED_TRACE(c.name);
    TestClock clock;
    SpeedAdaptiveFilter filter(60.0f, 7.0f, 0.5f, 1.0f);
    filter.SetClock(clock.Fn());
    filter.Filter(0.0f);
    clock.Tick(1.0 / 30.0);
    filter.Filter(0.0f);
    EXPECT_NEAR(filter.SensorFrequency(), 30.0f, 1e-3f);
    clock.Tick(c.step);
    const float out = filter.Filter(1.0f);
    EXPECT_NEAR(filter.SensorFrequency(), 30.0f, 1e-3f);
    EXPECT_GT(out, 0.0f);
    EXPECT_LT(out, 1.0f);
    const float w = filter.GetWeight(7.0f);
    EXPECT_GT(w, 0.0f);
    EXPECT_LE(w, 1.0f);
  }
}

TEST(LowPassFilterTest, NonFiniteSamplesAreDroppedButTheirWeightIsKept) {
  LowPassFilter filter(0.5f, 0.0f);
  EXPECT_FALSE(filter.GetIsInitialized());
  EXPECT_FLOAT_EQ(filter.UpdateFilterValue(2.0f), 2.0f);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_FLOAT_EQ(filter.UpdateFilterValue(bad, 0.25f), 2.0f);
    EXPECT_FLOAT_EQ(filter.GetRawInput(), 2.0f);
  }
  EXPECT_FLOAT_EQ(filter.UpdateFilterValue(6.0f), 0.25f * 6.0f + 0.75f * 2.0f);
}

// The hysteresis window: changes inside the inner window leave the output exactly where it was,
// changes beyond the outer one give the speed-filtered value, and a window whose edges coincide is
// a threshold rather than 0/0.
TEST(PositionFilterTest, HysteresisWindow) {
  {
    PositionFilter filter;
    TestClock clock;
    filter.SetClock(clock.Fn());
    const Vec3 first(0.5f, 0.2f, 1.0f);  // more than 0.015 m from the origin: passes fully
    EXPECT_EQ(filter.Filter(first), first);
    clock.Tick();
    EXPECT_EQ(filter.Filter(first + Vec3(0.0025f, 0, 0)), first);

    PositionFilter reference;
    TestClock refClock;
    reference.SetClock(refClock.Fn());
    reference.DoWindowFilterOnly = false;
    reference.InnerHysteresisWindowSizeM = -1.0f;  // no window: the plain speed-adaptive output
    reference.OuterHysteresisWindowSizeM = 0.0f;
    reference.Filter(first);
    refClock.Tick();
    reference.Filter(first + Vec3(0.0025f, 0, 0));
    clock.Tick();
    refClock.Tick();
    const Vec3 far = first + Vec3(0.05f, 0, 0);
    const Vec3 expected = reference.Filter(far);
    const Vec3 got = filter.Filter(far);
    EXPECT_NEAR(glm::length(got - expected), 0.0f, 1e-6f);
    EXPECT_LT(got.x, far.x);  // smoothed, not passed raw
  }
  for (float window : {0.0f, 0.01f}) {
    SCOPED_TRACE(window);
    PositionFilter filter;
    TestClock clock;
    filter.SetClock(clock.Fn());
    filter.InnerHysteresisWindowSizeM = filter.OuterHysteresisWindowSizeM = window;
    filter.DoWindowFilterOnly = true;
    EXPECT_EQ(filter.Filter(Vec3(0)), Vec3(0));  // change 0 at the edge of a zero window
    const Vec3 out = filter.Filter(Vec3(0.02f, 0, 0));
    EXPECT_FALSE(std::isnan(out.x));
    EXPECT_FLOAT_EQ(out.x, 0.02f);
    EXPECT_EQ(filter.Filter(Vec3(0.02f + window * 0.5f, 0, 0)).x, 0.02f);
  }
  SingleValueFilter single;
  single.InnerHysteresisWindowSizeM = single.OuterHysteresisWindowSizeM = 0.0f;
  EXPECT_FALSE(std::isnan(single.Filter(0.0f)));
}

// A slow trajectory (at most 0.1 m/s, the avatar's walking pace) sampled at 60 Hz with 1 cm noise
// per axis: tuned for tracking noise (a 3 Hz cut-off at rest), the filter must at least halve the
// error and still follow a clean 10 cm step past half way within 3 samples. (Faster, the lag
// outweighs the noise removed: at 0.15 m/s the error only falls to about 0.52 of the noise.)
TEST(PositionFilterTest, HalvesCentimetreNoiseWithLittleLagOnAStep) {
  constexpr float kMinCutoff = 3.0f;
  PositionFilter filter;
  filter.MinCutoff = kMinCutoff;
  TestClock clock;
  filter.SetClock(clock.Fn());
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  double noisySq = 0, filteredSq = 0;
  const int n = 1200;
  for (int i = 0; i < n; ++i) {
    const float t = i / 60.0f;
    const Vec3 truth(0.2f * std::sin(0.5f * t), 1.0f + 0.1f * std::cos(0.3f * t), 2.0f + 0.05f * t);
    // One draw per axis in turn: compilers order a constructor's arguments differently.
    Vec3 error;
    for (int axis = 0; axis < 3; ++axis) error[axis] = noise(rng);
    const Vec3 noisy = truth + error;
    const Vec3 out = filter.Filter(noisy);
    clock.Tick();
    if (i < 60) continue;  // settle
    noisySq += glm::dot(noisy - truth, noisy - truth);
    filteredSq += glm::dot(out - truth, out - truth);
  }
  const double noisyRms = std::sqrt(noisySq / (n - 60)), filteredRms = std::sqrt(filteredSq / (n - 60));
  RecordProperty("noisy_rms_mm", std::to_string(noisyRms * 1000));
  RecordProperty("filtered_rms_mm", std::to_string(filteredRms * 1000));
  EXPECT_LT(filteredRms, 0.5 * noisyRms) << noisyRms << " " << filteredRms;

  PositionFilter step;
  step.MinCutoff = kMinCutoff;
  TestClock stepClock;
  step.SetClock(stepClock.Fn());
  for (int i = 0; i < 30; ++i, stepClock.Tick()) step.Filter(Vec3(0, 1, 2));
  int lag = 0;
  while (step.Filter(Vec3(0.1f, 1, 2)).x < 0.05f && lag < 100) {
    ++lag;
    stepClock.Tick();
  }
  EXPECT_LT(lag, 3);
  RecordProperty("step_lag_samples", lag);
}

TEST(QuaternionFilterTest, FirstSamplePassesAndTheOppositeSignDoesNotSwing) {
  QuaternionFilter filter;
  TestClock clock;
  filter.SetClock(clock.Fn());
  const Quat q = math::Euler(10.0f, 40.0f, -5.0f);
  const Quat first = filter.Filter(q);
  EXPECT_NEAR(std::fabs(math::Dot(first, q)), 1.0f, 1e-5f);
  clock.Tick();
  const Quat second = filter.Filter(Quat(-q.w, -q.x, -q.y, -q.z));
  EXPECT_LT(math::Angle(second, q), 0.01f);
}

TEST(QuaternionFilterTest, OutputsStayUnitLengthUnderNoise) {
  QuaternionFilter filter;
  TestClock clock;
  filter.SetClock(clock.Fn());
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> jitter(-8.0f, 8.0f);
  for (int i = 0; i < 300; ++i, clock.Tick()) {
    const Quat noisy = math::Euler(jitter(rng), i * 0.5f + jitter(rng), jitter(rng));
    const Quat out = filter.Filter(noisy);
    ASSERT_NEAR(glm::length(Vec4(out.x, out.y, out.z, out.w)), 1.0f, 1e-5f) << i;
  }
}

}  // namespace
}  // namespace kelvaron
