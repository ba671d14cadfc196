#pragma once
// How the simulated depth sensor misbehaves: a sensor profile. The profile "ideal" (every effect
// off, the default of SensorConfig) is the true depth, smoothed, for tests of conventions and
// geometry. Other profiles (assets/sensors/*.json, sensor_profile_loader.hpp) make the smoothed
// and raw depth behave like a phone's (phone_depth.hpp has what each setting does):
// - error growing with distance: sigma(z) = errorBase + errorQuadratic * max(z - errorOffset, 0)^2,
//   spatially correlated over errorCorrelationPx, of which a share `flicker` changes every frame;
// - foreground bleeding over background at silhouettes by edgeBleedPx;
// - structures no wider than thinStructurePx lost (the background shows through);
// - no value on large (regionPx) textureless or dark regions and past maxRange (thinning out from
//   rangeFadeStart);
// - the depth images lag the pose by poseLagFrames frames;
// - raw depth with the same losses and sigma(z) * rawNoiseScale of per-pixel noise, and its
//   confidence low where the error is high;
// - an inertial sensor (imu_simulator.hpp) sampled at imuRate, with a constant bias and white
//   noise per sample on each axis.
// Lengths in pixels are for a depth image 160 pixels wide and scale with the width. The noise is
// seeded (SensorConfig::seed, frame and raw image indices): a seed and a profile give the same
// images every run.
#include <string>

namespace kelvaron::vimbra {

struct SensorProfile {
  std::string name = "ideal";
  std::string description;

  float errorBase = 0.0f;       // metres
  float errorQuadratic = 0.0f;  // metres per square metre
  float errorOffset = 0.0f;     // metres
  float errorCorrelationPx = 6.0f;
  float flicker = 0.0f;  // 0..1

  float edgeJump = 0.06f;  // relative depth step that makes a silhouette
  float edgeBleedPx = 0.0f;
  float thinStructurePx = 0.0f;

  float rangeFadeStart = 0.0f;  // metres; 0 with maxRange 0: the sensor settings' range only
  float maxRange = 0.0f;
  float textureMin = 0.0f;  // local deviation of albedo luminance below which a region is bare
  float darkAlbedo = 0.0f;  // luminance below which a region is dark
  float regionPx = 0.0f;    // half-width of a bare or dark region that drops out

  float rawNoiseScale = 1.0f;
  int poseLagFrames = 0;

  float imuRate = 200.0f;    // samples per second
  float accelBias = 0.0f;    // m/s^2, one standard deviation over seeds
  float accelNoise = 0.0f;   // m/s^2 per sample
  float gyroBias = 0.0f;     // rad/s
  float gyroNoise = 0.0f;    // rad/s per sample

  // True when the profile changes nothing: the sensor behaves as it always has.
  bool IsIdeal() const {
    return errorBase == 0.0f && errorQuadratic == 0.0f && edgeBleedPx == 0.0f &&
           thinStructurePx == 0.0f && maxRange == 0.0f && regionPx == 0.0f && poseLagFrames == 0;
  }
  // The profile's depth error (one standard deviation) at depth z.
  float ErrorAt(float z) const {
    const float d = z > errorOffset ? z - errorOffset : 0.0f;
    return errorBase + errorQuadratic * d * d;
  }
};

}  // namespace kelvaron::vimbra
