#pragma once
// What a dataset holds: a header (where the frames came from and the sensors that took them) and
// one record per camera frame with its images. Images are shared, never copied: a frame being
// recorded holds the same images the live frame hands out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/vimbra/camera_image_renderer.hpp"
#include "backends/vimbra/depth_sensor.hpp"
#include "backends/vimbra/imu_simulator.hpp"
#include "backends/vimbra/sensor_config.hpp"
#include "backends/vimbra/surface_ids.hpp"
#include "engine/input.hpp"
#include "platform/ar/ar_types.hpp"
#include "platform/vimbra_sdk_c.h"

namespace kelvaron::vimbra {

struct DatasetHeader {
  std::string world;   // the simulated world's name, or what the frames were imported from
  std::string source;  // "simulated" or "imported"
  std::uint32_t seed = 0;
  // The sensors' settings: camera and depth sizes and intrinsics, ranges, raw rate, noise.
  SensorConfig sensors;
  // Credit that the frames' origin asks for (imported data, or a world made from licensed data);
  // empty otherwise.
  std::string attribution;
  // For imported data: where the camera image's intrinsics came from ("freiburg3, from the
  // folder's name ..."), and the lens distortion of that calibration (k1 k2 p1 p2 k3), recorded
  // but not applied to the images. Empty for simulated data.
  std::string intrinsicsSource;
  std::vector<float> distortion;
  // False when the poses were not measured: imported without ground truth, the camera is held
  // level at the origin. Effects that build up over the camera's motion see one view only.
  bool posesTracked = true;
  // Whether the file has a "surface" track (dataset_tracks.hpp).
  bool surfaces = false;
};

struct DatasetFrame {
  std::uint64_t index = 0;
  std::int64_t timestampNs = 0;
  TrackingState tracking = TrackingState::Tracking;
  Pose cameraPose;
  Pose sensorPose;
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  Vec2i screenSize{0};
  CameraIntrinsics textureIntrinsics;
  // What an acquisition of the depth images returned when the frame was made.
  ArStatus depthStatus = AR_SUCCESS;
  // Null when the frame had none.
  std::shared_ptr<const CameraImages> camera;
  std::shared_ptr<const DepthImage16> depth;
  // The latest raw depth image: its index, timestamp and sensor pose; `raw` carries its images
  // only in the frame that took it (`rawIsNew`), later frames name it by index alone.
  bool hasRaw = false;
  bool rawIsNew = false;
  std::uint32_t rawIndex = 0;
  std::int64_t rawTimestampNs = 0;
  Pose rawSensorPose;
  std::shared_ptr<const RawDepthImages> raw;
  // The inertial sensor's samples since the previous frame, up to this frame's time (empty in
  // datasets recorded without one, such as imported ones).
  std::vector<ImuSample> imu;
  // Which world surface each depth pixel sees, in datasets recorded with surfaces.
  std::shared_ptr<const SurfaceIdImage> surfaces;
};

}  // namespace kelvaron::vimbra
