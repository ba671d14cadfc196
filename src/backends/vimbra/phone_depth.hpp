#pragma once
// Depth images under a sensor profile that is not "ideal" (sensor_profile.hpp): what the depth
// sensor makes of a scan when it behaves like a phone's. Steps, in order, on the scan's true
// depth:
// 1. thin structures: runs of foreground pixels, along rows or columns, no wider than
//    thinStructurePx with background on both sides take the background's depth (none where the
//    background is empty);
// 2. edge bleeding: background pixels within edgeBleedPx of a silhouette take the foreground's
//    depth (the fraction of a pixel bleeds at random, frame by frame);
// 3. dropout: pixels past maxRange, or patchily between rangeFadeStart and maxRange, and pixels
//    inside a region of regionPx all around that is mostly (80 %) bare (albedo deviation below
//    textureMin) or dark (below darkAlbedo) have no value;
// then the smoothed depth is blurred as the ideal one and given its correlated error, and the
// raw depth takes the sensor settings' holes (range, grazing, dark, edges, random) plus these, and
// white noise.
// Pixels without a scan hit (depth 0) count as infinitely far. Image edges clamp.
#include <cstdint>
#include <vector>

#include "backends/vimbra/depth_sensor.hpp"

namespace kelvaron::vimbra {

// Steps 1-3 on one scan: depth after thin-structure loss and bleeding (0 = no hit), and which
// pixels drop out. `viewSeed` seeds the parts that change from view to view; the smoothed and the
// raw depth of one view share one field (PhoneViewSeed of the index of the frame that saw it), so
// it is made once whichever image asks first.
struct PhoneDepthField {
  std::vector<float> depth;
  std::vector<std::uint8_t> dropped;
  std::vector<float> texture;  // local albedo deviation
  std::vector<float> kept;     // depth where not dropped, else 0: what the raw image sees
  // 1 / depth where kept and within the config's smoothed depth range, else 0: what the smoothed
  // image blurs.
  std::vector<float> inverse;
};
PhoneDepthField MakePhoneDepthField(const DepthScan& scan, const SensorConfig& config,
                                    std::uint32_t viewSeed, RowPool& pool);
std::uint32_t PhoneViewSeed(const SensorConfig& config, std::uint32_t frame);

// The images from the field of their view; without one given, they make it (the raw image's
// seeded by its raw index).
DepthImage16 PhoneSmoothedDepth(const DepthScan& scan, const PhoneDepthField& field,
                                const SensorConfig& config, std::uint32_t frame,
                                std::int64_t timestampNs, RowPool& pool);
RawDepthImages PhoneRawDepth(const DepthScan& scan, const PhoneDepthField& field,
                             const SensorConfig& config, std::uint32_t rawIndex,
                             std::int64_t timestampNs, RowPool& pool);
DepthImage16 PhoneSmoothedDepth(const DepthScan& scan, const SensorConfig& config,
                                std::uint32_t frame, std::int64_t timestampNs, RowPool& pool);
RawDepthImages PhoneRawDepth(const DepthScan& scan, const SensorConfig& config,
                             std::uint32_t rawIndex, std::int64_t timestampNs, RowPool& pool);

// Smooth Gaussian noise, unit deviation at every pixel, correlated over `cell` pixels: values on
// a grid of that spacing, interpolated bilinearly and renormalised.
float CorrelatedNoise(std::uint32_t seed, float x, float y, float cell);

}  // namespace kelvaron::vimbra
