#pragma once
// Reads a TUM RGB-D sequence folder (rgb/ and depth/ PNGs, associations.txt or rgb.txt with
// depth.txt, and groundtruth.txt when there is one) into dataset frames as the runtime would
// have made them:
// - the camera image as it is (RGBA and YUV 4:2:0), with intrinsics chosen so that the camera
//   image's pixels keep the sequence's calibrated rays (freiburg1, 2 or 3 by the folder's name,
//   the common 525-pixel defaults otherwise);
// - raw depth: the measurement (16-bit, 5000 per metre) at each depth pixel's ray, resampled to
//   the runtime's depth size, holes left as measured, timestamped when the depth was taken;
// - confidence from the measurement: the share of valid measurements under the depth pixel and
//   how well they agree with each other against the sensor's noise at that distance;
// - depth: the median of the measurements under each pixel, small holes filled from their
//   neighbours (as a phone's smoothed depth is);
// - poses: the ground truth interpolated to each image's time and converted to the engine's
//   frame (tum_frame.hpp); without ground truth the camera stays at the origin.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backends/vimbra/dataset_frame.hpp"
#include "core/result.hpp"

namespace kelvaron::vimbra {

struct TumEntry {
  std::int64_t rgbNs = 0;  // Unix time in nanoseconds
  std::string rgbFile;     // relative to the folder
  std::int64_t depthNs = 0;
  std::string depthFile;
};

struct TumPoseSample {
  std::int64_t ns = 0;
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};  // TUM's frame, as given
};

struct TumSequence {
  std::string folder;
  std::string name;  // the folder's name
  std::vector<TumEntry> entries;
  std::vector<TumPoseSample> groundTruth;  // by time; empty without groundtruth.txt
  float fx = 525.0f, fy = 525.0f, cx = 319.5f, cy = 239.5f;
  bool calibrated = false;  // intrinsics of a known freiburg camera
};

// Fails with a message naming the file and line for lists that do not parse.
Result<TumSequence> ReadTumSequence(const std::string& folder);

// The sensor settings for frames of the sequence at the runtime's depth size.
SensorConfig TumSensorConfig(const TumSequence& sequence, Vec2i depthSize);
DatasetHeader TumDatasetHeader(const TumSequence& sequence, const SensorConfig& sensors);
// The engine sensor pose at a time (Unix ns): ground truth interpolated, or the origin.
Pose TumPoseAt(const TumSequence& sequence, std::int64_t ns);

// Frame `i` of the sequence: images, poses, timestamps (starting at `clockOriginNs` for the
// first image). Fails on an image that is missing, unreadable or of the wrong size.
Result<DatasetFrame> LoadTumFrame(const TumSequence& sequence, std::size_t i,
                                  const SensorConfig& sensors, std::int64_t clockOriginNs);

// Writes the whole sequence as a dataset; `progress(done, total)` is called after each frame.
Result<std::int64_t> ImportTum(const std::string& folder, const std::string& outPath,
                               Vec2i depthSize,
                               const std::function<void(std::int64_t, std::int64_t)>& progress = {});

}  // namespace kelvaron::vimbra
