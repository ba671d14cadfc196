#include "backends/vimbra/vimbra_runtime.hpp"

#include <algorithm>
#include <cmath>

#include "backends/vimbra/dataset_records.hpp"
#include "backends/vimbra/sensor_profile_loader.hpp"
#include "backends/vimbra/surface_shading.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "core/log.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {

VimbraRuntime* VimbraRuntime::current_ = nullptr;

Result<std::unique_ptr<VimbraRuntime>> VimbraRuntime::Create(const std::string& worldNameOrPath,
                                                             const Options& options) {
  auto world = LoadWorld(worldNameOrPath);
  if (!world) return Fail(world.Error());
  Options chosen = options;
  const std::string profile = !options.sensorProfile.empty()   ? options.sensorProfile
                              : !world->sensorProfile.empty() ? world->sensorProfile
                                                              : options.defaultSensorProfile;
  if (!profile.empty()) {
    auto loaded = LoadSensorProfile(profile);
    if (!loaded) return Fail(loaded.Error());
    chosen.sensors.profile = std::move(loaded).Value();
  }
  return std::make_unique<VimbraRuntime>(std::move(world).Value(), chosen);
}

VimbraRuntime::VimbraRuntime(World world, const Options& options)
    : options_(options),
      path_(world.cameraPath, world.loopCameraPath),
      screenSize_(options.screenSize),
      orientation_(IsKnownOrientation(options.orientation) ? options.orientation
                                                           : ScreenOrientation::Portrait),
      planes_(std::make_unique<PlaneDetector>(world, &tracking_)) {
  if (options_.worldName.empty()) options_.worldName = world.name;
  sim_ = std::make_shared<SensorSimulator>(std::make_shared<const World>(std::move(world)),
                                           options.sensors);
  liveSim_ = sim_;
  sessionHandle_.runtime = this;
  frameHandle_.runtime = this;
  native_.SessionHandle = &sessionHandle_;
  native_.FrameHandle = &frameHandle_;
  MakeFrame();
}

VimbraRuntime::~VimbraRuntime() {
  DropPrediction();
  // A recording in progress is finished, not left half-written.
  if (recorder_) (void)StopRecording();
  if (current_ == this) current_ = nullptr;
}

VimbraRuntime* VimbraRuntime::Current() {
  return current_;
}
void VimbraRuntime::SetCurrent(VimbraRuntime* runtime) {
  current_ = runtime;
}

const ArNativeSession* VimbraRuntime::NativeSession() const {
  return current_ == this ? &native_ : nullptr;
}

void VimbraRuntime::SetScreen(Vec2i size, ScreenOrientation orientation) {
  screenSize_ = glm::max(size, Vec2i(1));
  if (IsKnownOrientation(orientation)) orientation_ = orientation;
}

void VimbraRuntime::Update(double deltaSeconds) {
  if (!enabled_) return;
  const bool step = deltaSeconds > 0.0 && std::isfinite(deltaSeconds);
  if (step) time_ += deltaSeconds;  // never back
  lastStep_ = step ? deltaSeconds : 0.0;
  ++frameIndex_;
  if (playback_) playback_->Advance(deltaSeconds);
  MakeFrame();
}

void VimbraRuntime::SetCameraPose(const Pose& cameraPose) {
  poseOverride_ = true;
  overridePose_ = cameraPose;
}

void VimbraRuntime::FollowCameraPath() {
  poseOverride_ = false;
}

Pose VimbraRuntime::CameraPoseAt(double time) const {
  return poseOverride_ ? overridePose_ : path_.Evaluate(time);
}

SessionStatus VimbraRuntime::Status() const {
  return StatusAt(time_);
}

SessionStatus VimbraRuntime::StatusAt(double time) const {
  if (!enabled_) return SessionStatus::NotTracking;
  if (time < options_.trackingStartDelay) return SessionStatus::Initializing;
  if (trackingLost_) return SessionStatus::LostTracking;
  if (playback_ && playback_->Current().tracking != TrackingState::Tracking)
    return SessionStatus::LostTracking;
  return SessionStatus::Tracking;
}

ArStatus VimbraRuntime::DepthAvailability() const {
  return DepthAvailabilityAt(time_);
}

ArStatus VimbraRuntime::DepthAvailabilityAt(double time) const {
  if (config_.Depth != DepthMode::Automatic) return AR_ERROR_ILLEGAL_STATE;
  if (!depthSupported_) return AR_ERROR_UNSUPPORTED_CONFIGURATION;
  // Pausing is left out: a paused session's last frame stays readable.
  if (time < options_.trackingStartDelay) return AR_ERROR_NOT_YET_AVAILABLE;
  if (trackingLost_) return AR_ERROR_NOT_TRACKING;
  if (time < options_.trackingStartDelay + options_.depthStartDelay)
    return AR_ERROR_NOT_YET_AVAILABLE;
  return AR_SUCCESS;
}

void VimbraRuntime::MakeFrame() {
  if (playback_) {
    MakePlaybackFrame();
  } else {
    MakeLiveFrame();
  }
  if (recorder_) RecordFrame();
}

VimbraFrame::State VimbraRuntime::LiveState(double time, std::uint64_t index,
                                             LiveClock& clock) const {
  VimbraFrame::State s;
  s.index = index;
  s.timestampNs = kClockOriginNs + std::llround(time * 1e9);
  s.cameraPose = CameraPoseAt(time);
  s.sensorPose = {s.cameraPose.position, s.cameraPose.rotation * ScreenRotation(orientation_)};
  if (sim_->Config().profile.poseLagFrames > 0)
    s.laggedDepthPose = LaggedDepthPose(s.sensorPose, clock.recentPoses);
  s.tracking =
      StatusAt(time) == SessionStatus::Tracking ? TrackingState::Tracking : TrackingState::Paused;
  s.orientation = orientation_;
  s.screenSize = screenSize_;
  s.cameraStatus = AR_SUCCESS;
  s.depthStatus = DepthAvailabilityAt(time);

  // A new raw image when one is due; a little slack keeps a 30 Hz frame clock on a 15 Hz raw rate.
  const double period = options_.sensors.rawRate > 0 ? 1.0 / options_.sensors.rawRate : 0.0;
  if (s.depthStatus == AR_SUCCESS && (!clock.raw || time - clock.lastRawTime >= period - 1e-6)) {
    clock.raw =
        std::make_shared<const RawCapture>(sim_, clock.rawIndex++, s.timestampNs, s.DepthPose(),
                                           std::uint32_t(index));
    clock.lastRawTime = time;
  }
  s.raw = clock.raw;
  return s;
}

void VimbraRuntime::MakeLiveFrame() {
  RefreshTracking();
  // What the previous frame asked for is what the next prediction makes ahead.
  const unsigned uses = frame_ ? frame_->Uses() : 0u;
  VimbraFrame::State s = LiveState(time_, frameIndex_, clock_);
  frame_ = TakePrediction(s);
  if (!frame_) frame_ = std::make_unique<VimbraFrame>(sim_, std::move(s));
  if (options_.pipelined && uses != 0u) Predict(uses);
}

namespace {

bool SameCapture(const RawCapture* a, const RawCapture* b) {
  if (a == b) return true;
  return a && b && !a->Recorded() && !b->Recorded() && a->Index() == b->Index() && a->Frame() == b->Frame() &&
         a->TimestampNs() == b->TimestampNs() && a->SensorPose() == b->SensorPose();
}

bool SameFrame(const VimbraFrame::State& a, const VimbraFrame::State& b) {
  return a.index == b.index && a.timestampNs == b.timestampNs && a.cameraPose == b.cameraPose &&
         a.sensorPose == b.sensorPose && a.laggedDepthPose == b.laggedDepthPose &&
         a.tracking == b.tracking && a.orientation == b.orientation &&
         a.screenSize == b.screenSize && a.cameraStatus == b.cameraStatus &&
         a.depthStatus == b.depthStatus && !a.recorded && !b.recorded &&
         SameCapture(a.raw.get(), b.raw.get());
}

}  // namespace

std::unique_ptr<VimbraFrame> VimbraRuntime::TakePrediction(const VimbraFrame::State& s) {
  if (!prediction_) return nullptr;
  std::unique_ptr<VimbraFrame> frame;
  const VimbraFrame::State& p = prediction_->frame->GetState();
  if (prediction_->frame->Simulator() == sim_.get() && SameFrame(p, s)) {
    // The prediction's raw capture holds the images made ahead: it becomes the live one.
    if (s.raw && p.raw != s.raw && clock_.raw == s.raw) clock_.raw = p.raw;
    prediction_->work.wait();  // its images are complete or in hand
    frame = std::move(prediction_->frame);
  }
  DropPrediction();
  return frame;
}

void VimbraRuntime::Predict(unsigned uses) {
  DropPrediction();
  if (!(lastStep_ > 0.0)) return;
  LiveClock clock = clock_;
  auto frame = std::make_unique<VimbraFrame>(sim_, LiveState(time_ + lastStep_, frameIndex_ + 1, clock));
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  const VimbraFrame* next = frame.get();
  prediction_ = Prediction{std::move(frame), cancel, std::async(std::launch::async, [next, uses, cancel] {
                             next->Prefetch(uses, *cancel);
                           })};
}

void VimbraRuntime::DropPrediction() {
  if (!prediction_) return;
  prediction_->cancel->store(true);
  if (prediction_->work.valid()) prediction_->work.wait();  // the worker reads the frame
  prediction_.reset();
}

Pose VimbraRuntime::LaggedDepthPose(const Pose& sensorPose, std::deque<Pose>& recentPoses) const {
  const int lag = sim_->Config().profile.poseLagFrames;
  if (lag <= 0) return sensorPose;
  recentPoses.push_back(sensorPose);
  while (int(recentPoses.size()) > lag + 1) recentPoses.pop_front();
  return recentPoses.front();  // `lag` frames ago, or the first pose while there are fewer
}

void VimbraRuntime::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  RefreshTracking();
  // A paused session keeps its last frame readable; resuming makes frames again from the next
  // Update.
  // Copy first: a listener may add or remove listeners.
  const auto listeners = enabledListeners_;
  for (const auto& [id, listener] : listeners) listener(enabled);
}

int VimbraRuntime::AddEnabledListener(std::function<void(bool)> listener) {
  const int id = nextListenerId_++;
  enabledListeners_[id] = std::move(listener);
  return id;
}

void VimbraRuntime::RemoveEnabledListener(int id) {
  enabledListeners_.erase(id);
}

void VimbraRuntime::SetConfig(const ArSessionConfig& config) {
  config_ = config;
  frame_->SetDepthStatus(DepthAvailability());
}

bool VimbraRuntime::IsDepthModeSupported(DepthMode mode) const {
  return mode == DepthMode::Disabled || depthSupported_;
}

void VimbraRuntime::SetTrackingLost(bool lost) {
  trackingLost_ = lost;
  RefreshTracking();
}

void VimbraRuntime::DetectPlanes() const {
  const RawCapture* capture = frame_->RawCaptureInfo();
  if (!capture || capture->Index() == observedRaw_) return;
  auto raw = frame_->Raw();
  if (!raw) return;
  if (planeFinder_)
    planeFinder_->Observe(raw->depth, sim_->DepthIntrinsics(), capture->SensorPose(), frameIndex_);
  else
    planes_->Observe(*capture->Scan(), raw->depth, capture->SensorPose(), frameIndex_);
  observedRaw_ = capture->Index();
}

void VimbraRuntime::GetPlanes(std::vector<const IArDetectedPlane*>& planes,
                              TrackableQueryFilter filter) const {
  DetectPlanes();
  planes_->GetPlanes(planes, filter, frameIndex_);
}

bool VimbraRuntime::HitFeaturePoint(const Vec3& origin, const Vec3& direction,
                                    TrackableHitFlags filter, ArHit& hit) const {
  const bool withNormal = Any(filter & TrackableHitFlags::FeaturePointWithSurfaceNormal);
  if (!withNormal && !Any(filter & TrackableHitFlags::FeaturePoint)) return false;
  // Visual features exist where the camera sees texture: not on dark or grazing surfaces, and
  // not beyond the sensor's reach.
  const SensorConfig& config = sim_->Config();
  const RayHit ray = sim_->Tracer().Cast(origin, direction, config.rawMaxRange);
  if (!ray.hit) return false;
  const World& world = GetWorld();
  const SurfaceMaterial& material =
      world.materials[std::size_t(world.surfaces[std::size_t(ray.surface)].material)];
  const float facing = std::abs(glm::dot(ray.normal, direction));
  if (facing < config.grazingCosine ||
      Luminance(SurfaceAlbedo(material, ray, 0.01f)) < config.darkAlbedo)
    return false;
  const Vec3 up = withNormal ? ray.normal : -direction;
  hit.pose = {ray.point, math::FromToRotation(Vec3(0, 1, 0), up)};
  hit.distance = ray.distance;
  featurePoints_.emplace_back(&tracking_, hit.pose);
  hit.trackable = &featurePoints_.back();
  hit.flags = withNormal ? TrackableHitFlags::FeaturePointWithSurfaceNormal
                         : TrackableHitFlags::FeaturePoint;
  return true;
}

bool VimbraRuntime::Raycast(Vec2 screenPoint, TrackableHitFlags filter, ArHit& hit) const {
  if (Status() != SessionStatus::Tracking) return false;
  DetectPlanes();
  const Vec2i screen = frame_->ScreenSize();
  const Vec2 uv = screenPoint / Vec2(glm::max(screen - 1, Vec2i(1)));
  const Pose camera = frame_->CameraPose();
  const Vec3 direction = glm::normalize(camera.rotation * ScreenUvRay(frame_->GetViewWindow(), uv));
  ArHit planeHit, pointHit;
  const bool onPlane = planes_->Raycast(camera.position, direction, filter, planeHit);
  const bool onPoint = playback_ ? HitRecordedDepth(camera.position, direction, filter, pointHit)
                                 : HitFeaturePoint(camera.position, direction, filter, pointHit);
  if (!onPlane && !onPoint) return false;
  hit = onPlane && (!onPoint || planeHit.distance <= pointHit.distance) ? planeHit : pointHit;
  return true;
}

const IArAnchor* VimbraRuntime::CreateAnchor(const IArTrackable& trackable, const Pose& pose) {
  AnchorList* list = nullptr;
  if (VimbraPlane* plane = planes_->Find(&trackable)) list = &plane->anchors;
  for (VimbraFeaturePoint& point : featurePoints_)
    if (&point == &trackable) list = &point.anchors;
  if (!list || trackable.GetTrackingState() != TrackingState::Tracking) return nullptr;
  anchors_.emplace_back(&tracking_, &trackable, pose);
  list->Add(&anchors_.back());
  return &anchors_.back();
}

void VimbraRuntime::SetDepthModeSupported(bool supported) {
  depthSupported_ = supported;
  frame_->SetDepthStatus(DepthAvailability());
}

// ---- Recording ----

DatasetHeader VimbraRuntime::RecordingHeader() const {
  DatasetHeader header;
  if (playback_) {
    header = playback_->Header();
  } else {
    header.world = options_.worldName;
    header.attribution = GetWorld().credit;
    header.source = "simulated";
    header.seed = options_.sensors.seed;
    header.sensors = options_.sensors;
  }
  header.surfaces = options_.recordSurfaces && !playback_;
  return header;
}

ArStatus VimbraRuntime::StartRecording(const ArRecordingConfig& config) {
  if (recorder_ || playback_) return AR_ERROR_ILLEGAL_STATE;
  if (config.Mp4DatasetFilePath.empty()) return AR_ERROR_INVALID_ARGUMENT;
  auto writer = DatasetWriter::Open(config.Mp4DatasetFilePath, RecordingHeader());
  if (!writer) {
    message_ = writer.Error();
    Log::Error("Cannot start recording: " + message_);
    return AR_ERROR_FATAL;
  }
  recorder_ = std::move(writer).Value();
  imu_ = std::make_unique<ImuSimulator>(sim_->Config().profile, sim_->Config().seed);
  imuFrom_.reset();
  recordingFailed_ = false;
  recordedRaw_ = false;
  message_.clear();
  return AR_SUCCESS;
}

void VimbraRuntime::RecordFrame() {
  if (recordingFailed_) return;
  const VimbraFrame& f = *frame_;
  const VimbraFrame::State& s = f.GetState();
  DatasetFrame d;
  d.index = s.index;
  d.timestampNs = s.timestampNs;
  d.tracking = s.tracking;
  d.cameraPose = s.cameraPose;
  d.sensorPose = s.sensorPose;
  d.orientation = s.orientation;
  d.screenSize = s.screenSize;
  d.textureIntrinsics = f.TextureIntrinsics();
  d.depthStatus = s.depthStatus;
  d.camera = f.Camera();
  d.depth = f.Depth();
  if (const RawCapture* raw = f.RawCaptureInfo(); raw && f.RawDepthStatus() == AR_SUCCESS) {
    d.hasRaw = true;
    d.rawIndex = raw->Index();
    d.rawTimestampNs = raw->TimestampNs();
    d.rawSensorPose = raw->SensorPose();
    // The frame that took the raw image carries it, and so does the first frame recorded: the
    // session had that image when the recording began, and playback must have it from the start.
    d.rawIsNew = raw->TimestampNs() == s.timestampNs || !recordedRaw_;
    if (d.rawIsNew) {
      d.raw = f.Raw();
      recordedRaw_ = true;
    }
  }
  if (options_.recordSurfaces) d.surfaces = f.SurfaceIds();
  RecordImu(d);
  if (auto r = recorder_->Append(std::move(d)); !r) {
    recordingFailed_ = true;
    message_ = r.Error();
    Log::Error("Recording failed: " + message_);
  }
}

void VimbraRuntime::RecordImu(DatasetFrame& d) {
  // The samples since the previous recorded frame (the first frame: the one at its own time),
  // along the path the sensor follows with the screen held as it is now.
  const double now = double(d.timestampNs - kClockOriginNs) / 1e9;
  // After a long gap (a paused session) only the latest samples a record holds are made.
  const double earliest = now - double(kMaxImuSamplesPerFrame) / imu_->Rate();
  const double from = std::max(imuFrom_.value_or(now - 1.0 / imu_->Rate()), earliest);
  imuFrom_ = now;
  const Quat turn = ScreenRotation(orientation_);
  d.imu = imu_->Samples(
      [&](double t) {
        const Pose c = CameraPoseAt(t);
        return Pose{c.position, c.rotation * turn};
      },
      from, now, [](double t) { return kClockOriginNs + std::llround(t * 1e9); });
  if (d.imu.size() > kMaxImuSamplesPerFrame)  // the grid's rounding at the gap's start
    d.imu.erase(d.imu.begin(), d.imu.end() - std::ptrdiff_t(kMaxImuSamplesPerFrame));
}

ArStatus VimbraRuntime::StopRecording() {
  if (!recorder_) return AR_ERROR_ILLEGAL_STATE;
  auto finished = recorder_->Finish();
  const std::string path = recorder_->Path();
  const std::int64_t frames = recorder_->FramesWritten();
  recorder_.reset();
  recordingFailed_ = false;
  if (!finished) {
    message_ = finished.Error();
    Log::Error("Recording failed, the previous file is kept: " + message_);
    return AR_ERROR_FATAL;
  }
  Log::Info("Recorded " + std::to_string(frames) + " frames to " + path);
  return AR_SUCCESS;
}

ArRecordingStatus VimbraRuntime::RecordingStatus() const {
  if (!recorder_) return ArRecordingStatus::None;
  return recordingFailed_ || recorder_->Failed() ? ArRecordingStatus::IoError
                                                 : ArRecordingStatus::Ok;
}

// ---- Playback ----

void VimbraRuntime::ReplacePlanes(const World& world) {
  // Trackables handed out stay valid: the old detector is kept, its planes and the anchors made
  // so far no longer tracked.
  planes_->Retire();
  for (VimbraAnchor& anchor : anchors_) anchor.stopped = true;
  retiredPlanes_.push_back(std::move(planes_));
  planes_ = std::make_unique<PlaneDetector>(world, &tracking_);
  observedRaw_ = ~0u;
}

ArStatus VimbraRuntime::SetPlaybackDataset(const std::optional<std::string>& path) {
  if (enabled_) return AR_ERROR_ILLEGAL_STATE;
  if (recorder_) return AR_ERROR_ILLEGAL_STATE;
  if (!path) {
    if (!playback_) return AR_SUCCESS;
    playback_.reset();
    planeFinder_.reset();
    sim_ = liveSim_;
    raw_.reset();
    clock_.raw.reset();
    ReplacePlanes(sim_->GetWorld());
    MakeFrame();
    return AR_SUCCESS;
  }
  auto playback = DatasetPlayback::Open(*path, options_.loopPlayback);
  if (!playback) {
    message_ = playback.Error();
    Log::Error("Cannot play back: " + message_);
    return AR_ERROR_INVALID_ARGUMENT;
  }
  DropPrediction();
  playback_ = std::move(playback).Value();
  message_.clear();
  if (!playback_->Header().posesTracked)
    Log::Warning("The dataset " + *path + " has no tracked poses (the camera is held level at one place): "
                 "effects that build up as the camera moves (point clouds, scanned meshes) see one view only");
  sim_ = playback_->Simulator();
  raw_.reset();
  clock_.raw.reset();
  ReplacePlanes(sim_->GetWorld());
  planeFinder_ = std::make_unique<DepthPlaneFinder>(*planes_);
  MakeFrame();
  return AR_SUCCESS;
}

ArPlaybackStatus VimbraRuntime::PlaybackStatus() const {
  return playback_ ? playback_->Status() : ArPlaybackStatus::None;
}

void VimbraRuntime::MakePlaybackFrame() {
  const DatasetFrame& d = playback_->Current();
  if (playback_->Status() != ArPlaybackStatus::Ok && message_ != playback_->Message() &&
      !playback_->Message().empty()) {
    message_ = playback_->Message();
    if (playback_->Status() == ArPlaybackStatus::IoError)
      Log::Error("Playback failed: " + message_);
    else
      Log::Warning(message_);
  }
  RefreshTracking();
  VimbraFrame::State s;
  s.index = frameIndex_;
  s.timestampNs = d.timestampNs;
  s.sensorPose = d.sensorPose;
  // The camera turns with today's screen; the recorded pose stands when the screen is as it was.
  s.cameraPose = orientation_ == d.orientation
                     ? d.cameraPose
                     : Pose{d.sensorPose.position,
                            math::Normalize(d.sensorPose.rotation *
                                            math::Inverse(ScreenRotation(orientation_)))};
  s.tracking = d.tracking;
  s.orientation = orientation_;
  s.screenSize = screenSize_;
  s.recorded = true;
  s.camera = d.camera;
  s.depth = d.depth;
  s.surfaces = d.surfaces;
  s.cameraStatus = d.camera ? AR_SUCCESS : AR_ERROR_NOT_YET_AVAILABLE;
  const ArStatus configured = DepthAvailability();
  s.depthStatus = configured != AR_SUCCESS ? configured
                  : d.depthStatus != AR_SUCCESS ? d.depthStatus
                  : d.depth ? AR_SUCCESS
                            : AR_ERROR_NOT_YET_AVAILABLE;
  if (d.hasRaw && d.raw) {
    if (!raw_ || raw_->Index() != d.rawIndex)
      raw_ = std::make_shared<const RawCapture>(d.raw, d.rawIndex, d.rawTimestampNs, d.rawSensorPose);
  } else {
    raw_.reset();
  }
  s.raw = raw_;
  frame_ = std::make_unique<VimbraFrame>(sim_, std::move(s));
}

bool VimbraRuntime::HitRecordedDepth(const Vec3& origin, const Vec3& direction,
                                     TrackableHitFlags filter, ArHit& hit) const {
  const bool withNormal = Any(filter & TrackableHitFlags::FeaturePointWithSurfaceNormal);
  if (!withNormal && !Any(filter & TrackableHitFlags::FeaturePoint)) return false;
  auto depth = frame_->Depth();
  if (!depth || depth->width < 3 || depth->height < 3) return false;
  const Pose sensor = frame_->SensorPose();
  const Vec3 local = math::Inverse(sensor.rotation) * direction;
  if (local.z <= 1e-6f) return false;
  const CameraIntrinsics intr = sim_->DepthIntrinsics();
  // The depth pixel the ray meets, by the depth image's own intrinsics.
  const Vec2 pixel(intr.PrincipalPoint.x + intr.FocalLength.x * local.x / local.z,
                   intr.PrincipalPoint.y - intr.FocalLength.y * local.y / local.z);
  const int x = int(std::lround(pixel.x)), y = int(std::lround(pixel.y));
  if (x < 1 || y < 1 || x >= depth->width - 1 || y >= depth->height - 1) return false;
  auto pointAt = [&](int px, int py, Vec3& p) {
    const std::uint16_t mm = depth->At(px, py);
    if (mm == 0) return false;
    p = sensor.TransformPoint(ImagePixelRay(intr, Vec2(float(px), float(py))) * (float(mm) * 0.001f));
    return true;
  };
  Vec3 centre;
  if (!pointAt(x, y, centre)) return false;
  // Between pixel centres the depth is interpolated, unless the four disagree (an edge).
  float z = float(depth->At(x, y)) * 0.001f;
  const int x0 = std::clamp(int(std::floor(pixel.x)), 0, depth->width - 2);
  const int y0 = std::clamp(int(std::floor(pixel.y)), 0, depth->height - 2);
  const float a = depth->At(x0, y0), b = depth->At(x0 + 1, y0), c = depth->At(x0, y0 + 1),
              e = depth->At(x0 + 1, y0 + 1);
  const float lo = std::min({a, b, c, e}), hi = std::max({a, b, c, e});
  if (lo > 0 && hi - lo < 0.1f * lo) {
    const float fx = std::clamp(pixel.x - float(x0), 0.0f, 1.0f), fy = std::clamp(pixel.y - float(y0), 0.0f, 1.0f);
    z = ((a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + e * fx) * fy) * 0.001f;
  }
  const Vec3 point = origin + direction * (z / local.z);
  Vec3 up = -direction;
  Vec3 l, r, u, d;
  if (withNormal && pointAt(x - 1, y, l) && pointAt(x + 1, y, r) && pointAt(x, y - 1, u) &&
      pointAt(x, y + 1, d)) {
    Vec3 n = glm::cross(r - l, d - u);
    if (glm::length(n) > 1e-9f) {
      n = glm::normalize(n);
      up = glm::dot(n, direction) > 0 ? -n : n;
    }
  }
  hit.pose = {point, math::FromToRotation(Vec3(0, 1, 0), up)};
  hit.distance = glm::length(point - origin);
  featurePoints_.emplace_back(&tracking_, hit.pose);
  hit.trackable = &featurePoints_.back();
  hit.flags = withNormal ? TrackableHitFlags::FeaturePointWithSurfaceNormal
                         : TrackableHitFlags::FeaturePoint;
  return true;
}

}  // namespace kelvaron::vimbra
