#pragma once
// A simulated inertial sensor fixed to the camera sensor: accelerometer and gyroscope samples at
// the sensor profile's rate, derived from the sensor's path.
//
// - Times: sample n is taken at session time n / imuRate; Samples() gives those in (from, to].
// - Accelerometer: the specific force in the sensor frame (x right, y up, z forward; m/s^2), the
//   path's acceleration minus gravity (9.81 m/s^2 along the world's -Y): a sensor at rest reads
//   +9.81 along the world's up.
// - Gyroscope: the rotation rate in the sensor frame (rad/s), as a rotation vector: a positive
//   rate about +y turns +z towards +x (a turn to the right).
// - Both are central differences of the path over 10 ms (float poses allow no finer step), plus
//   per axis a constant bias (drawn once from the seed, profile's accelBias / gyroBias as one
//   standard deviation) and white noise per sample (accelNoise / gyroNoise). The noise of sample n
//   depends on the seed and n alone, so the samples do not depend on how a run asks for them.
#include <cstdint>
#include <functional>
#include <vector>

#include "backends/vimbra/sensor_profile.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::vimbra {

inline constexpr float kGravity = 9.81f;

struct ImuSample {
  std::int64_t timestampNs = 0;
  Vec3 acceleration{0.0f};  // specific force, m/s^2, sensor frame
  Vec3 rotationRate{0.0f};  // rad/s, sensor frame
};

class ImuSimulator {
 public:
  using PoseAt = std::function<Pose(double seconds)>;  // the sensor's pose at a session time
  ImuSimulator(const SensorProfile& profile, std::uint32_t seed);

  // The samples due in (fromSeconds, toSeconds]; `timestampNs(seconds)` gives their timestamps.
  std::vector<ImuSample> Samples(const PoseAt& sensorPoseAt, double fromSeconds, double toSeconds,
                                 const std::function<std::int64_t(double)>& timestampNs) const;
  double Rate() const { return _rate; }

 private:
  ImuSample Sample(const PoseAt& sensorPoseAt, std::int64_t n) const;

  double _rate;
  float _accelNoise, _gyroNoise;
  Vec3 _accelBias, _gyroBias;
  std::uint32_t _seed;
};

}  // namespace kelvaron::vimbra
