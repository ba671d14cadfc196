/*
 * Turns a sensor's path into accelerometer and gyroscope readings by differencing poses around
 * each sample time. Samples() walks the sample numbers due in an interval and passes each to
 * Sample(), which adds noise and the biases drawn at construction.
 */
#include "backends/vimbra/imu_simulator.hpp"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "backends/vimbra/sensor_noise.hpp"

namespace kelvaron::vimbra {
namespace {

constexpr double kStep = 0.01;  // seconds either side of a sample
// Separate streams, since biases and sample 0's noise both draw with n = 0 and 1.
constexpr std::uint32_t kBiasStream = 0x1b1a5u, kNoiseStream = 0x9015eu;

Vec3 Draw(std::uint32_t seed, std::uint32_t stream, std::uint32_t n, float sigma) {
  if (sigma == 0.0f) return Vec3(0.0f);
  return sigma * Vec3(Gaussian(seed ^ stream, n, 0), Gaussian(seed ^ stream, n, 1), Gaussian(seed ^ stream, n, 2));
}

// The rotation vector of a unit quaternion (axis times angle, angle in -pi..pi).
Vec3 RotationVector(Quat q) {
  // q and -q are the same rotation; w >= 0 picks the shorter turn.
  if (q.w < 0) q = -q;
  const Vec3 v(q.x, q.y, q.z);
  const float s = glm::length(v);
  // The small-angle limit, avoiding 0 / 0 when there is no rotation.
  if (s < 1e-9f) return 2.0f * v;
  return v * (2.0f * std::atan2(s, q.w) / s);
}

}  // namespace

ImuSimulator::ImuSimulator(const SensorProfile& p, std::uint32_t seed)
    : _rate(p.imuRate > 0 ? p.imuRate : 200.0),
      _accelNoise(p.accelNoise),
      _gyroNoise(p.gyroNoise),
      _accelBias(Draw(seed, kBiasStream, 0, p.accelBias)),
      _gyroBias(Draw(seed, kBiasStream, 1, p.gyroBias)),
      _seed(seed) {}

ImuSample ImuSimulator::Sample(const PoseAt& poseAt, std::int64_t n) const {
  const double t = double(n) / _rate;
  const Pose before = poseAt(t - kStep), now = poseAt(t), after = poseAt(t + kStep);
  const Vec3 acceleration = (after.position - 2.0f * now.position + before.position) / float(kStep * kStep);
  const Vec3 specificForce = acceleration + Vec3(0.0f, kGravity, 0.0f);
  ImuSample s;
  s.acceleration = glm::inverse(now.rotation) * specificForce;
  // The poses lie two steps apart: 0.02 rad between them reads 1 rad/s.
  s.rotationRate = RotationVector(glm::inverse(before.rotation) * after.rotation) / float(2.0 * kStep);
  const std::uint32_t index = static_cast<std::uint32_t>(n);
  // Even draws go here, odd ones to the gyroscope: sample 3 takes 6 and 7.
  s.acceleration += _accelBias + Draw(_seed, kNoiseStream, index * 2u, _accelNoise);
  s.rotationRate += _gyroBias + Draw(_seed, kNoiseStream, index * 2u + 1u, _gyroNoise);
  return s;
}

std::vector<ImuSample> ImuSimulator::Samples(const PoseAt& poseAt, double from, double to,
                                             const std::function<std::int64_t(double)>& timestampNs) const {
  std::vector<ImuSample> samples;
  if (!(to > from) || !std::isfinite(from) || !std::isfinite(to)) return samples;
  // Starts strictly after `from`, so adjoining intervals share no sample: at 200 Hz, (0.5, 0.75]
  // gives 101 to 150.
  for (auto n = static_cast<std::int64_t>(std::floor(from * _rate)) + 1; double(n) / _rate <= to + 1e-12; ++n) {
    ImuSample s = Sample(poseAt, n);
    s.timestampNs = timestampNs(double(n) / _rate);
    samples.push_back(s);
  }
  return samples;
}

}  // namespace kelvaron::vimbra
