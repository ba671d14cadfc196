#pragma once
// One frame of the desktop runtime: its poses, screen and availability, the images it carries
// (made on first use and shared with every handle that reads them), and the ground truth of what
// it sees.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "backends/vimbra/camera_image_renderer.hpp"
#include "backends/vimbra/depth_sensor.hpp"
#include "backends/vimbra/sensor_simulator.hpp"
#include "backends/vimbra/surface_ids.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "platform/ar/ar_frame.hpp"
#include "platform/vimbra_sdk_c.h"

namespace kelvaron::vimbra {

// A raw depth image and the moment it was taken; frames share it until the next one arrives.
class RawCapture {
 public:
  // `frame`: the index of the frame that took it.
  RawCapture(std::shared_ptr<SensorSimulator> sim, std::uint32_t index, std::int64_t timestampNs,
             const Pose& sensorPose, std::uint32_t frame)
      : _sim(std::move(sim)), _index(index), _frame(frame), _timestamp(timestampNs),
        _sensorPose(sensorPose) {}
  // A raw image that was recorded: its images are given, and it has no scan of the world.
  RawCapture(std::shared_ptr<const RawDepthImages> recorded, std::uint32_t index,
             std::int64_t timestampNs, const Pose& sensorPose)
      : _index(index), _timestamp(timestampNs), _sensorPose(sensorPose), _images(std::move(recorded)) {}
  bool Recorded() const { return !_sim; }
  std::uint32_t Index() const { return _index; }
  std::uint32_t Frame() const { return _frame; }
  std::int64_t TimestampNs() const { return _timestamp; }
  const Pose& SensorPose() const { return _sensorPose; }
  // Made on first use; `sameView` may hand over a scan from the same pose (the frame that took
  // the raw image scans the same view for its smoothed depth).
  std::shared_ptr<const RawDepthImages> Images(
      const std::function<std::shared_ptr<const DepthScan>()>& sameView = nullptr) const;
  // What the sensor faced when it took the image (made with the images); null when recorded.
  std::shared_ptr<const DepthScan> Scan() const;

 private:
  std::shared_ptr<SensorSimulator> _sim;
  std::uint32_t _index;
  std::uint32_t _frame = 0;
  std::int64_t _timestamp;
  Pose _sensorPose;
  mutable std::mutex _mutex;
  mutable std::shared_ptr<const RawDepthImages> _images;
  mutable std::shared_ptr<const DepthScan> _scan;
};

// The true surface seen along a ray.
struct SurfaceSample {
  bool hit = false;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};      // unit, facing the camera
  float distance = 0.0f;  // from the camera
  float depth = 0.0f;     // along the viewing axis
  int surface = -1;       // index into World::surfaces
};

class VimbraFrame final : public IArFrame {
 public:
  struct State {
    std::uint64_t index = 0;
    std::int64_t timestampNs = 0;
    Pose cameraPose;
    Pose sensorPose;
    // Where the depth images were seen from when the sensor profile lags the pose; unset, the
    // depth images are seen from the sensor pose.
    std::optional<Pose> laggedDepthPose;
    const Pose& DepthPose() const { return laggedDepthPose ? *laggedDepthPose : sensorPose; }
    TrackingState tracking = TrackingState::Tracking;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    Vec2i screenSize{540, 1170};
    // What an acquisition of each image returns in this frame.
    ArStatus cameraStatus = AR_SUCCESS;
    ArStatus depthStatus = AR_SUCCESS;
    std::shared_ptr<const RawCapture> raw;  // latest raw capture, if any
    // A frame played from a dataset: its images are these (null when it had none), never
    // simulated.
    bool recorded = false;
    std::shared_ptr<const CameraImages> camera;
    std::shared_ptr<const DepthImage16> depth;
    std::shared_ptr<const SurfaceIdImage> surfaces;  // recorded frames: null unless recorded
  };

  VimbraFrame(std::shared_ptr<SensorSimulator> sim, State state);

  // ---- IArFrame ----
  std::int64_t TimestampNs() const override { return _state.timestampNs; }
  TrackingState CameraTrackingState() const override { return _state.tracking; }
  Pose CameraPose() const override { return _state.cameraPose; }
  Pose SensorPose() const override { return _state.sensorPose; }
  CameraIntrinsics TextureIntrinsics() const override { return _sim->TextureIntrinsics(); }
  CameraIntrinsics ImageIntrinsics() const override { return _sim->Space().ImageIntrinsics(); }
  ScreenOrientation Orientation() const override { return _state.orientation; }
  Vec2i ScreenSize() const override { return _state.screenSize; }
  DisplayUvs GetDisplayUvs() const override;
  DisplayUvs GetDisplayUvs(ScreenOrientation orientation) const override;
  Mat4 ProjectionMatrix(float nearClip, float farClip) const override;
  ArCpuImage AcquireCameraImage() const override;
  ArCpuImage AcquireCameraRgba() const override;
  ArCpuImage AcquireDepthImage() const override;
  ArCpuImage AcquireRawDepthImage() const override;
  ArCpuImage AcquireRawDepthConfidenceImage() const override;

  // ---- Images, shared; null when the status says they are not available ----
  const State& GetState() const { return _state; }
  std::uint64_t Index() const { return _state.index; }
  ArStatus CameraStatus() const { return _state.cameraStatus; }
  ArStatus DepthStatus() const { return _state.depthStatus; }
  // The depth status, or "not yet available" while no raw image has been taken.
  ArStatus RawDepthStatus() const;
  ViewWindow GetViewWindow() const;
  CameraIntrinsics DepthIntrinsics() const { return _sim->DepthIntrinsics(); }
  std::shared_ptr<const CameraImages> Camera() const;
  std::shared_ptr<const DepthImage16> Depth() const;
  std::shared_ptr<const RawDepthImages> Raw() const;
  // Which world surface each depth pixel sees (surface_ids.hpp), from the scan the depth images
  // are made from; a played-back frame has the recorded image, or null.
  std::shared_ptr<const SurfaceIdImage> SurfaceIds() const;
  const RawCapture* RawCaptureInfo() const { return _state.raw.get(); }
  // Mean raw depth confidence (0..1, holes count as 0) over the raw depth pixels under a screen
  // rectangle given in top-left screen pixels (x right, y down; x, y its top-left corner),
  // clipped to the screen; -1 when the rectangle is empty or there is no raw depth.
  float RegionConfidence(int x, int y, int width, int height) const;

  // ---- Ground truth, from the world itself ----
  // The surface at screen UV (origin bottom-left, 0..1), or at screen pixel (x, y), which sits
  // at UV (x / (width - 1), y / (height - 1)).
  SurfaceSample TrueSurfaceAtScreenUv(Vec2 uv) const;
  SurfaceSample TrueSurfaceAtScreenPixel(int x, int y) const;
  // The surface at the centre of depth pixel (x, y), or of camera image pixel (x, y) (column,
  // row).
  SurfaceSample TrueSurfaceAtDepthPixel(int x, int y) const;
  SurfaceSample TrueSurfaceAtCameraPixel(int x, int y) const;
  // The true depth in metres along the viewing axis at every depth pixel (row-major), without
  // range limits; 0 where nothing is hit.
  std::vector<float> TrueDepthImage() const;

  // Changes availability after the fact (the session's configuration changed mid-frame).
  void SetDepthStatus(ArStatus status) { _state.depthStatus = status; }

  // ---- Pipelining (vimbra_runtime.hpp) ----
  // Which images were asked for through the accessors above (kUses* bits); Prefetch() does not
  // count.
  static constexpr unsigned kUsesCamera = 1, kUsesDepth = 2, kUsesRaw = 4;
  const SensorSimulator* Simulator() const { return _sim.get(); }
  unsigned Uses() const { return _uses.load(std::memory_order_relaxed); }
  // Makes the images named by `uses` ahead of time, as the accessors would, from any thread;
  // stops between images once `cancel` is set.
  void Prefetch(unsigned uses, const std::atomic<bool>& cancel) const;

 private:
  void MarkUse(unsigned use) const { _uses.fetch_or(use, std::memory_order_relaxed); }
  std::shared_ptr<const CameraImages> MakeCamera() const;
  std::shared_ptr<const DepthImage16> MakeDepth() const;
  std::shared_ptr<const RawDepthImages> MakeRaw() const;
  std::shared_ptr<const DepthScan> GetScan() const;
  // The scan the depth images are made from (the ground-truth scan unless the depth lags).
  std::shared_ptr<const DepthScan> GetDepthScan() const;
  SurfaceSample Sample(const Vec3& origin, const Vec3& direction) const;
  ArCpuImage Wrap(ArImageKind kind, int width, int height, std::int64_t timestamp,
                  std::vector<ArImagePlane> planes, std::shared_ptr<const void> owner) const;

  std::shared_ptr<SensorSimulator> _sim;
  State _state;
  mutable std::mutex _mutex;
  mutable std::shared_ptr<const CameraImages> _camera;
  mutable std::shared_ptr<const DepthScan> _scan;
  mutable std::shared_ptr<const DepthScan> _depthScan;
  mutable std::shared_ptr<const DepthImage16> _depth;
  mutable std::atomic<unsigned> _uses{0};
};

}  // namespace kelvaron::vimbra
