#pragma once
// The simulated phone's sensors: camera image, depth and raw depth, with their noise model.
#include <cstdint>

#include "backends/vimbra/sensor_profile.hpp"
#include "backends/vimbra/world_tracer.hpp"
#include "core/math.hpp"
#include "platform/sensor_rasterizer.hpp"

namespace kelvaron::vimbra {

struct SensorConfig {
  // ---- Camera ----
  Vec2i cameraSize{640, 480};
  Vec2 focalLength{500.0f, 500.0f};
  // A little off the image centre, as real lenses are.
  Vec2 principalPoint{321.5f, 237.5f};
  // Y and chroma row strides are the row's bytes rounded up to a multiple of this, so that
  // readers must honour the strides.
  int rowAlignment = 256;
  float exposure = 1.0f;
  float imageNoise = 1.5f;  // standard deviation of sensor noise, in 8-bit levels

  // ---- Depth (smoothed) ----
  Vec2i depthSize{160, 120};
  float depthMinRange = 0.1f;  // metres along the viewing axis; closer or farther is 0
  float depthMaxRange = 8.0f;

  // ---- Raw depth and confidence ----
  float rawRate = 15.0f;  // raw images per second; frames in between bring no new one
  float rawMinRange = 0.2f;
  float rawMaxRange = 5.0f;
  // Noise: standard deviation base + perSquareMetre * z^2 (stereo error grows with distance^2).
  float rawNoiseBase = 0.002f;
  float rawNoisePerSquareMetre = 0.004f;
  float rawDropout = 0.03f;     // chance of a hole anywhere, growing to 3x at the far range
  float darkAlbedo = 0.04f;     // surfaces darker than this (luminance) give no raw depth
  float dimAlbedo = 0.12f;      // between dark and dim, holes grow more likely
  float grazingCosine = 0.17f;  // cos of the view angle (80 deg) past which no raw depth
  float obliqueCosine = 0.35f;  // between grazing and oblique, holes grow more likely
  float edgeJump = 0.06f;       // relative depth step to a neighbour that counts as an edge

  // How depth misbehaves (sensor_profile.hpp); "ideal" unless a run chooses another.
  SensorProfile profile;

  std::uint32_t seed = 1;
  // How the ray caster holds the world (world_tracer.hpp); the defaults are the fastest.
  TracerOptions tracer;
  // Threads that render images (1 = the caller alone); 0 = one per CPU the process may use.
  int threads = 0;
  // How the images find what each pixel sees (platform/sensor_rasterizer.hpp).
  SensorRendering rendering = SensorRendering::Auto;
  // Makes the rasteriser (the app gives the graphics backend's); unset, the ray caster renders.
  SensorRasterizerFactory rasterizer;
};

}  // namespace kelvaron::vimbra
