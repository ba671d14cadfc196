// The simulated inertial sensor against motion whose readings are known in closed form, and its
// errors against the profile's settings.
#include "backends/vimbra/imu_simulator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace kelvaron::vimbra {
namespace {

std::int64_t Ns(double t) { return std::llround(t * 1e9); }

TEST(ImuSimulator, ReadsTheSpecificForceAndRotationRateOfAKnownMotion) {
  // Constant acceleration and a steady turn about a tilted axis: the accelerometer reads the
  // acceleration minus gravity in the sensor's axes, the gyroscope the turn's rate.
  const Vec3 p0(0.3f, 1.4f, -0.2f), v(0.2f, 0.0f, 0.5f), a(0.8f, -0.3f, 0.4f);
  const Vec3 axis = glm::normalize(Vec3(0.2f, 1.0f, 0.3f));
  const float rate = 0.7f;  // rad/s
  const Quat q0 = glm::angleAxis(0.4f, glm::normalize(Vec3(1, 0, 0.5f)));
  const auto path = [&](double t) {
    const float s = float(t);
    return Pose{p0 + v * s + 0.5f * a * s * s, q0 * glm::angleAxis(rate * s, axis)};
  };
  const ImuSimulator imu(SensorProfile{}, 7);
  const auto samples = imu.Samples(path, 0.0, 1.0, Ns);
  ASSERT_EQ(samples.size(), 200u) << "200 per second, the last at the end";
  EXPECT_EQ(samples.front().timestampNs, Ns(0.005));
  EXPECT_EQ(samples.back().timestampNs, Ns(1.0));
  for (const ImuSample& s : samples) {
    const double t = double(s.timestampNs) * 1e-9;
    const Vec3 expected = glm::inverse(path(t).rotation) * (a + Vec3(0, kGravity, 0));
    EXPECT_NEAR(glm::distance(s.acceleration, expected), 0.0f, 0.01f) << t;
    EXPECT_NEAR(glm::distance(s.rotationRate, rate * axis), 0.0f, 1e-3f) << t;
  }
  // At rest, upright: gravity's opposite along +y, nothing turning.
  const auto still = imu.Samples([](double) { return Pose{}; }, 0.0, 0.1, Ns);
  EXPECT_NEAR(glm::distance(still[3].acceleration, Vec3(0, kGravity, 0)), 0.0f, 1e-4f);
  EXPECT_EQ(still[3].rotationRate, Vec3(0.0f));
  // A turn to the right (+z towards +x) is positive about +y.
  const auto right = imu.Samples([](double t) { return Pose{Vec3(0.0f), glm::angleAxis(float(t), Vec3(0, 1, 0))}; }, 0, 0.1, Ns);
  EXPECT_NEAR(right[5].rotationRate.y, 1.0f, 1e-3f);
  EXPECT_GT((glm::angleAxis(0.1f, Vec3(0, 1, 0)) * Vec3(0, 0, 1)).x, 0.0f);
}

TEST(ImuSimulator, BiasAndNoiseFollowTheProfileAndTheSeed) {
  SensorProfile p;
  p.imuRate = 400;
  p.accelBias = 0.05f, p.accelNoise = 0.02f, p.gyroBias = 0.005f, p.gyroNoise = 0.002f;
  const auto rest = [](double) { return Pose{}; };
  const ImuSimulator imu(p, 3);
  const auto samples = imu.Samples(rest, 0.0, 20.0, Ns);
  ASSERT_EQ(samples.size(), 8000u);
  Vec3 mean(0.0f), gyroMean(0.0f);
  for (const ImuSample& s : samples) mean += s.acceleration - Vec3(0, kGravity, 0), gyroMean += s.rotationRate;
  mean /= float(samples.size()), gyroMean /= float(samples.size());
  double spread = 0, gyroSpread = 0;
  for (const ImuSample& s : samples) {
    const Vec3 e = s.acceleration - Vec3(0, kGravity, 0) - mean, g = s.rotationRate - gyroMean;
    spread += glm::dot(e, e), gyroSpread += glm::dot(g, g);
  }
  EXPECT_NEAR(std::sqrt(spread / (3.0 * double(samples.size()))), 0.02, 0.002);
  EXPECT_NEAR(std::sqrt(gyroSpread / (3.0 * double(samples.size()))), 0.002, 0.0002);
  // A bias: away from zero by more than the mean of the noise could be, within a few sigma.
  EXPECT_GT(glm::length(mean), 0.003f);
  EXPECT_LT(glm::length(mean), 0.3f);
  EXPECT_GT(glm::length(gyroMean), 0.0003f);
  // The same seed gives the same samples however they are asked for; another seed other ones.
  auto halves = imu.Samples(rest, 0.0, 10.0, Ns);
  const auto second = imu.Samples(rest, 10.0, 20.0, Ns);
  halves.insert(halves.end(), second.begin(), second.end());
  ASSERT_EQ(halves.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); i += 997) {
    EXPECT_EQ(halves[i].timestampNs, samples[i].timestampNs);
    EXPECT_EQ(halves[i].acceleration, samples[i].acceleration);
  }
  EXPECT_NE(ImuSimulator(p, 4).Samples(rest, 0.0, 0.01, Ns)[0].acceleration, samples[0].acceleration);
}

}  // namespace
}  // namespace kelvaron::vimbra
