#pragma once
// The desktop Vimbra runtime: a simulated phone moving through a simulated world, producing every
// frame what a phone's AR runtime delivers (camera pose, camera image and intrinsics, display
// UVs, depth, raw depth and confidence), with the session's status, configuration, depth support
// and pause/resume, detected planes, hit tests and anchors, plus the ground truth of what the
// camera sees. Plain C++ over core math: it knows nothing of the engine's scene graph, so tests
// drive it directly; the engine adapter (vimbra_engine_system.hpp) moves the main camera from it.
//
// Conventions (all frames left-handed, metres, as the engine world: Y up, Z forward):
//
// - Camera pose. The pose of the main camera, oriented to the screen: +X towards the screen's
//   right edge, +Y towards its top edge, +Z the viewing direction. Camera paths and
//   SetCameraPose() give this pose, so the view stays upright whichever way the screen is turned
//   (the simulated user turns the phone with the screen).
//
// - Sensor (phone) frame. The camera sensor is fixed in the phone and does not turn with the
//   screen: +X towards the camera image's right edge (growing columns), +Y towards the image's
//   row 0 (its top edge), +Z along the optical axis. The depth images live in this frame: "depth
//   camera space" with x right, y up and z forward. sensor rotation = camera rotation *
//   Rz(angle), with the angle by screen orientation: landscape left 0 (sensor and camera agree),
//   portrait -90 degrees ((x, y, z) -> (y, -x, z)), portrait upside down +90 ((-y, x, z)),
//   landscape right 180 ((-x, -y, z)). So camera-to-world * Rz(angle) takes a point of depth
//   camera space to the world.
//
// - Images. Camera image (default 640 x 480) and depth images (default 160 x 120) show the same
//   view; rows run downward: row 0 is the image's top edge (+Y of the sensor). Depth pixel
//   (x, y) looks along ((x - cx) / fx, -(y - cy) / fy, 1) with the depth intrinsics, which are
//   the texture intrinsics scaled by (depth width / texture width, depth height / texture
//   height); its value is the distance along the viewing axis (sensor z) in millimetres.
//
// - Texture UV. The camera texture and the depth images share one UV space, laid out by the
//   depth images: depth pixel (x, y) owns the cell from (x, y) / (Wd - 1, Hd - 1) to
//   (x + 1, y + 1) / (Wd - 1, Hd - 1), so that truncating u * (Wd - 1) finds the nearest pixel,
//   and v = 0 is the top edge. The camera texture is rendered so that the GPU, sampling texel i
//   at (i + 0.5) / W, sees the same ray there as the depth images (view_geometry.hpp has the
//   details); the CPU camera image's own pixel intrinsics (IArFrame::ImageIntrinsics) therefore
//   differ from the texture intrinsics by a fraction of a pixel.
//
// - Display UVs. The screen shows the camera image turned by the screen rotation and cropped,
//   centred, to the screen's aspect. TopLeft and TopRight are the texture UVs shown at screen
//   v = 0, which is the bottom edge of the screen in engine screen coordinates (origin
//   bottom-left); BottomLeft and BottomRight those at v = 1, the top edge. Left is u = 0. Screen
//   pixel (x, y) of a W x H screen sits at screen UV (x / (W - 1), y / (H - 1)). So a screen UV
//   maps to texture UV by bilinear interpolation of the corners with TL-TR at v = 0, and in
//   landscape left TopLeft and TopRight have the larger texture v (the image's lower rows). The
//   texture corners the screen corners show, before the crop pulls them towards the middle
//   along one axis:
//                          TopLeft  TopRight  BottomLeft  BottomRight   (screen corner)
//                          (bottom- (bottom-  (top-left)  (top-right)
//                           left)    right)
//     landscape left       (0, 1)   (1, 1)    (0, 0)      (1, 0)
//     landscape right      (1, 0)   (0, 0)    (1, 1)      (0, 1)
//     portrait             (1, 1)   (1, 0)    (0, 1)      (0, 0)
//     portrait upside down (0, 0)   (0, 1)    (1, 0)      (1, 1)
//
// - Time. Update(dt) advances the session clock and makes the next frame. Timestamps are
//   nanoseconds, starting at kClockOriginNs for time 0 (never 0, so that a first image always
//   reads as new). Raw depth images are taken at SensorConfig::rawRate, in the frames whose time
//   is due; they keep the timestamp and sensor pose of the frame that took them, and frames in
//   between return the latest one again.
//
// - Recording and playback. A recording takes every frame made while it runs (its camera image,
//   depth, the raw images it took, poses and intrinsics, and the samples of a simulated inertial
//   sensor along the camera's path, imu_simulator.hpp) into an MP4 dataset (dataset_writer.hpp),
//   written off the main thread. While the camera pose is set from outside (flown in the window),
//   the path between frames is that pose held, so the inertial samples show no motion.
//
// - Pipelining (Options::pipelined). After making a frame, the runtime predicts the next one
//   (the same time step, screen and settings) and makes its images on a worker thread while the
//   caller renders the current one: the images the previous frame asked for. The next Update
//   takes the prediction only when the frame it makes is the same in every field (time, poses,
//   status, raw capture); otherwise it drops it and makes the frame as the serial mode does. So
//   both modes give the same frames, byte for byte; a fixed time step is what lets them overlap.
//   Playback frames are not predicted. Playback (paused sessions only) replaces the simulation: frames,
//   poses, images and tracking come from the dataset on the session clock; planes are found in the
//   recorded raw depth and hit tests meet the recorded depth; the world's ground truth is empty.
//   The screen may turn during playback: the sensor pose is the recorded one, the camera pose
//   follows the screen. Returning to the live world picks the camera path up where it was.
//
// The C library (platform/vimbra_sdk_c.h) serves the runtime bound with SetCurrent(): a C API
// has no context argument, so the binding is class-level. The app binds its runtime at start-up;
// tests bind the runtime they create (VimbraEngineSystem binds it for the engine too). A runtime
// unbinds itself when destroyed.
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "backends/vimbra/camera_path.hpp"
#include "backends/vimbra/dataset_playback.hpp"
#include "backends/vimbra/dataset_writer.hpp"
#include "backends/vimbra/imu_simulator.hpp"
#include "backends/vimbra/depth_plane_finder.hpp"
#include "backends/vimbra/plane_detector.hpp"
#include "backends/vimbra/sensor_config.hpp"
#include "backends/vimbra/sensor_simulator.hpp"
#include "backends/vimbra/vimbra_frame.hpp"
#include "backends/vimbra/vimbra_native.hpp"
#include "backends/vimbra/vimbra_trackables.hpp"
#include "backends/vimbra/world.hpp"
#include "core/result.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron::vimbra {

// Settings of a desktop runtime.
struct VimbraRuntimeOptions {
  SensorConfig sensors;
  // Sensor profile by name or file, for Create(): `sensorProfile` when given, else the world's
  // "sensor", else `defaultSensorProfile`; all empty keeps sensors.profile ("ideal" unless set).
  std::string sensorProfile;
  std::string defaultSensorProfile;
  // Seconds from the start until tracking begins (status Initializing before), and from then
  // until depth is available (acquisitions report "not yet available" before).
  double trackingStartDelay = 0.0;
  double depthStartDelay = 0.0;
  Vec2i screenSize{540, 1170};
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  // Playback starts the dataset again at its end instead of finishing (for runs on a dataset).
  bool loopPlayback = false;
  // Recordings also keep which world surface each depth pixel sees (a "surface" track).
  bool recordSurfaces = false;
  // The world's name as recordings name it (the world file's own name when empty).
  std::string worldName;
  // Makes the next frame's sensor images while the caller uses the current frame (see above);
  // off, every image is made when first asked for.
  bool pipelined = false;
};

class VimbraRuntime final : public IArSession {
 public:
  static constexpr std::int64_t kClockOriginNs = 1'000'000'000;

  using Options = VimbraRuntimeOptions;

  // A runtime over the world with that name ("room") or file; fails as the world loader does.
  static Result<std::unique_ptr<VimbraRuntime>> Create(const std::string& worldNameOrPath,
                                                       const Options& options);
  static Result<std::unique_ptr<VimbraRuntime>> Create(const std::string& worldNameOrPath) {
    return Create(worldNameOrPath, Options{});
  }
  // The first frame (time 0) exists at once.
  explicit VimbraRuntime(World world, const Options& options = Options{});
  ~VimbraRuntime() override;
  VimbraRuntime(const VimbraRuntime&) = delete;
  VimbraRuntime& operator=(const VimbraRuntime&) = delete;

  // ---- The C library's binding ----
  static VimbraRuntime* Current();
  static void SetCurrent(VimbraRuntime* runtime);

  // ---- Driving ----
  // The screen for the next frames; an orientation other than the four named ones keeps the
  // previous orientation. Takes effect at the next Update.
  void SetScreen(Vec2i size, ScreenOrientation orientation);
  // Advances the clock by `deltaSeconds` and makes the next frame; nothing happens while paused.
  void Update(double deltaSeconds);
  double Time() const { return _time; }
  // Puts the camera at a pose (camera pose, as above) from the next frame on, instead of
  // following the world's camera path; FollowCameraPath() returns to the path.
  void SetCameraPose(const Pose& cameraPose);
  void FollowCameraPath();
  bool FollowsCameraPath() const { return !_poseOverride; }
  const CameraPath& GetCameraPath() const { return _path; }
  // Simulates losing tracking until cleared: status LostTracking at once, and from the next
  // frame on, frames that are not tracking and have no depth.
  void SetTrackingLost(bool lost);
  // Whether the device supports depth; when not, depth acquisitions fail with
  // AR_ERROR_UNSUPPORTED_CONFIGURATION and IsDepthModeSupported(Automatic) is false.
  void SetDepthModeSupported(bool supported);

  // ---- IArSession ----
  SessionStatus Status() const override;
  bool IsEnabled() const override { return _enabled; }
  void SetEnabled(bool enabled) override;
  int AddEnabledListener(std::function<void(bool)> listener) override;
  void RemoveEnabledListener(int id) override;
  ArSessionConfig Config() const override { return _config; }
  void SetConfig(const ArSessionConfig& config) override;
  bool IsDepthModeSupported(DepthMode mode) const override;
  const IArFrame& Frame() const override { return *_frame; }
  const ArNativeSession* NativeSession() const override;
  // Planes are detected from the raw depth images: when planes or hit tests are asked for, the
  // latest raw image not yet looked at is (plane_detector.hpp). Hit tests and anchors need a
  // tracking session.
  void GetPlanes(std::vector<const IArDetectedPlane*>& planes,
                 TrackableQueryFilter filter) const override;
  bool Raycast(Vec2 screenPoint, TrackableHitFlags filter, ArHit& hit) const override;
  const IArAnchor* CreateAnchor(const IArTrackable& trackable, const Pose& pose) override;
  ArStatus StartRecording(const ArRecordingConfig& config) override;
  ArStatus StopRecording() override;
  ArRecordingStatus RecordingStatus() const override;
  ArStatus SetPlaybackDataset(const std::optional<std::string>& path) override;
  ArPlaybackStatus PlaybackStatus() const override;
  std::string RecordingMessage() const override { return _message; }
  bool IsPlayingBack() const { return _playback != nullptr; }
  // Whether datasets set from now on start again at their end (those already playing keep how
  // they were set).
  void SetLoopPlayback(bool loop) { _options.loopPlayback = loop; }
  const DatasetPlayback* Playback() const { return _playback.get(); }
  const DatasetWriter* Recording() const { return _recorder.get(); }
  // The dataset header a recording of this runtime starts with.
  DatasetHeader RecordingHeader() const;

  // ---- The simulation ----
  const VimbraFrame& CurrentFrame() const { return *_frame; }
  const World& GetWorld() const { return _sim->GetWorld(); }
  const SensorSimulator& Simulator() const { return *_sim; }
  const SensorProfile& Profile() const { return _sim->Config().profile; }
  // CPU images (IArFrame acquisitions) handed out and not yet released.
  int LiveCpuImages() const { return _sim->LiveCpuImages(); }

 private:
  void MakeFrame();
  void MakeLiveFrame();
  void RefreshTracking() { _tracking.tracking = Status() == SessionStatus::Tracking; }
  ArStatus DepthAvailability() const;
  void DetectPlanes() const;
  bool HitFeaturePoint(const Vec3& origin, const Vec3& direction, TrackableHitFlags filter,
                       ArHit& hit) const;
  Pose CameraPoseNow() const { return CameraPoseAt(_time); }
  Pose CameraPoseAt(double time) const;
  SessionStatus StatusAt(double time) const;
  ArStatus DepthAvailabilityAt(double time) const;
  // What makes live frames and moves on with each: the raw captures and the lagged poses.
  struct LiveClock {
    std::shared_ptr<const RawCapture> raw;
    double lastRawTime = 0.0;
    std::uint32_t rawIndex = 0;
    std::deque<Pose> recentPoses;  // sensor poses of the last frames, for the depth's lag
  };
  // The state of the live frame `index` at `time`, advancing `clock` as making it would.
  VimbraFrame::State LiveState(double time, std::uint64_t index, LiveClock& clock) const;
  // The prediction, when it is the frame `s` describes (taking its raw capture into `_clock`).
  std::unique_ptr<VimbraFrame> TakePrediction(const VimbraFrame::State& s);
  void Predict(unsigned uses);
  void DropPrediction();
  void MakePlaybackFrame();
  void RecordFrame();
  void RecordImu(DatasetFrame& frame);
  bool HitRecordedDepth(const Vec3& origin, const Vec3& direction, TrackableHitFlags filter,
                        ArHit& hit) const;
  void ReplacePlanes(const World& world);
  // The pose the depth images of this frame are seen from, as the sensor profile's lag has it.
  Pose LaggedDepthPose(const Pose& sensorPose, std::deque<Pose>& recentPoses) const;

  std::shared_ptr<SensorSimulator> _sim;
  std::shared_ptr<SensorSimulator> _liveSim;
  Options _options;
  CameraPath _path;
  std::unique_ptr<VimbraFrame> _frame;
  LiveClock _clock;
  std::shared_ptr<const RawCapture> _raw;  // the latest raw capture during playback
  double _time = 0.0;
  double _lastStep = 0.0;  // the last Update's time step, for the prediction
  std::uint64_t _frameIndex = 0;
  Vec2i _screenSize;
  ScreenOrientation _orientation;
  bool _enabled = true;
  bool _trackingLost = false;
  bool _depthSupported = true;
  bool _poseOverride = false;
  Pose _overridePose;
  ArSessionConfig _config;
  std::map<int, std::function<void(bool)>> _enabledListeners;
  int _nextListenerId = 1;
  // Trackables; detection runs lazily from const queries.
  SessionTracking _tracking;
  mutable std::unique_ptr<PlaneDetector> _planes;
  mutable std::unique_ptr<DepthPlaneFinder> _planeFinder;  // during playback
  // Detectors of worlds left behind: their planes and anchors stay readable (not tracking).
  std::vector<std::unique_ptr<PlaneDetector>> _retiredPlanes;
  std::unique_ptr<DatasetWriter> _recorder;
  std::unique_ptr<ImuSimulator> _imu;  // while recording
  std::optional<double> _imuFrom;      // the session time of the last recorded frame
  std::unique_ptr<DatasetPlayback> _playback;
  bool _recordingFailed = false;
  bool _recordedRaw = false;  // a raw image is in the recording so far
  std::string _message;
  mutable std::uint32_t _observedRaw = ~0u;
  mutable std::deque<VimbraFeaturePoint> _featurePoints;
  std::deque<VimbraAnchor> _anchors;
  ArSession_ _sessionHandle;
  ArFrame_ _frameHandle;
  ArNativeSession _native;
  // The predicted next frame and the worker making its images.
  struct Prediction {
    std::unique_ptr<VimbraFrame> frame;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::future<void> work;
  };
  std::optional<Prediction> _prediction;

  static VimbraRuntime* _current;
};

}  // namespace kelvaron::vimbra
