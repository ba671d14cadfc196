#pragma once
// Reads a TUM RGB-D sequence folder (rgb/ and depth/ PNGs, associations.txt or rgb.txt with
// depth.txt, and groundtruth.txt when there is one) into dataset frames as the runtime would
// have made them:
// - the camera image as it is (RGBA and YUV 4:2:0), with intrinsics chosen so that the camera
//   image's pixels keep the sequence's calibrated rays (tum_camera.hpp says which camera and why);
//   every image has the size of frame 0's colour image, 640 x 480 in TUM's sequences;
// - raw depth: the measurement (16-bit, 5000 per metre) at each depth pixel's ray, resampled to
//   the runtime's depth size, holes left as measured, timestamped when the depth was taken;
// - confidence from the measurement: the share of valid measurements under the depth pixel and
//   how well they agree with each other against the sensor's noise at that distance;
// - depth: the median of the measurements under each pixel, small holes filled from their
//   neighbours (as a phone's smoothed depth is);
// - poses: the ground truth interpolated to each image's time and converted to the engine's
//   frame (tum_frame.hpp). Without ground truth the camera is held at the origin, level: looking
//   along the horizontal, upright, or tilted as the accelerometer (accelerometer.txt, when the
//   folder has one) says gravity pulls at that time; the header records that the poses are not
//   tracked.
// Every list is read as a regular file (a FIFO or a folder is refused); times are Unix seconds
// from 0 to kTumMaxSeconds. Errors name the file and line, or the image and the list line that
// named it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backends/vimbra/dataset_frame.hpp"
#include "backends/vimbra/tum_camera.hpp"
#include "core/result.hpp"

namespace kelvaron::vimbra {

// Later than any recording (2096), early enough that nanosecond sums stay far from overflow.
inline constexpr std::int64_t kTumMaxSeconds = 4'000'000'000;

struct TumEntry {
  std::int64_t rgbNs = 0;  // Unix time in nanoseconds
  std::string rgbFile;     // relative to the folder
  std::int64_t depthNs = 0;
  std::string depthFile;
  std::string where;  // the list line that named the pair, "DIR/associations.txt:12"
};

struct TumAccelerometerSample {
  std::int64_t ns = 0;
  Vec3 acceleration{0.0f};  // m/s^2, the Kinect's accelerometer axes, as given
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
  std::vector<TumAccelerometerSample> accelerometer;  // by time; read only without ground truth
  TumCamera camera;
  Vec2i imageSize{640, 480};  // frame 0's colour image
};

// Fails with a message naming the file and line for lists that do not parse. `camera` is the
// --camera choice (tum_camera.hpp), empty to choose by the folder.
Result<TumSequence> ReadTumSequence(const std::string& folder, const std::string& camera = {});

// The sensor settings for frames of the sequence at the runtime's depth size.
SensorConfig TumSensorConfig(const TumSequence& sequence, Vec2i depthSize);
DatasetHeader TumDatasetHeader(const TumSequence& sequence, const SensorConfig& sensors);
// The engine sensor pose at a time (Unix ns): ground truth interpolated, or held level.
Pose TumPoseAt(const TumSequence& sequence, std::int64_t ns);
// The camera held at the origin with its optical axis horizontal and its image upright, turned
// only so far that `upInSensor` (sensor frame, x right, y up, z forward) points up.
Pose LevelPose(const Vec3& upInSensor = Vec3(0, 1, 0));

// Frame `i` of the sequence: images, poses, timestamps (starting at `clockOriginNs` for the
// first image). Fails on an image that is missing, unreadable or of the wrong size.
Result<DatasetFrame> LoadTumFrame(const TumSequence& sequence, std::size_t i,
                                  const SensorConfig& sensors, std::int64_t clockOriginNs);

struct TumImportOptions {
  Vec2i depthSize{160, 120};
  std::string camera;  // --camera: fr1|fr2|fr3|FILE, or empty to choose by the folder
  // Told which intrinsics were chosen and why, and of poses held level (`warning` true then).
  std::function<void(const std::string& message, bool warning)> report;
  std::function<void(std::int64_t done, std::int64_t total)> progress;  // after each frame
};

// Writes the whole sequence as a dataset.
Result<std::int64_t> ImportTum(const std::string& folder, const std::string& outPath,
                               const TumImportOptions& options);

}  // namespace kelvaron::vimbra
