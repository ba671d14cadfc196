#include "backends/vimbra/vimbra_runtime.hpp"

#include <cmath>

#include "backends/vimbra/sensor_profile_loader.hpp"
#include "backends/vimbra/surface_shading.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "backends/vimbra/world_loader.hpp"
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
      planes_(world, &tracking_) {
  sim_ = std::make_shared<SensorSimulator>(std::make_shared<const World>(std::move(world)),
                                           options.sensors);
  sessionHandle_.runtime = this;
  frameHandle_.runtime = this;
  native_.SessionHandle = &sessionHandle_;
  native_.FrameHandle = &frameHandle_;
  MakeFrame();
}

VimbraRuntime::~VimbraRuntime() {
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
  if (deltaSeconds > 0.0 && std::isfinite(deltaSeconds)) time_ += deltaSeconds;  // never back
  ++frameIndex_;
  MakeFrame();
}

void VimbraRuntime::SetCameraPose(const Pose& cameraPose) {
  poseOverride_ = true;
  overridePose_ = cameraPose;
}

void VimbraRuntime::FollowCameraPath() {
  poseOverride_ = false;
}

Pose VimbraRuntime::CameraPoseNow() const {
  return poseOverride_ ? overridePose_ : path_.Evaluate(time_);
}

SessionStatus VimbraRuntime::Status() const {
  if (!enabled_) return SessionStatus::NotTracking;
  if (time_ < options_.trackingStartDelay) return SessionStatus::Initializing;
  if (trackingLost_) return SessionStatus::LostTracking;
  return SessionStatus::Tracking;
}

ArStatus VimbraRuntime::DepthAvailability() const {
  if (config_.Depth != DepthMode::Automatic) return AR_ERROR_ILLEGAL_STATE;
  if (!depthSupported_) return AR_ERROR_UNSUPPORTED_CONFIGURATION;
  // Pausing is left out: a paused session's last frame stays readable.
  if (time_ < options_.trackingStartDelay) return AR_ERROR_NOT_YET_AVAILABLE;
  if (trackingLost_) return AR_ERROR_NOT_TRACKING;
  if (time_ < options_.trackingStartDelay + options_.depthStartDelay)
    return AR_ERROR_NOT_YET_AVAILABLE;
  return AR_SUCCESS;
}

void VimbraRuntime::MakeFrame() {
  RefreshTracking();
  VimbraFrame::State s;
  s.index = frameIndex_;
  s.timestampNs = kClockOriginNs + std::llround(time_ * 1e9);
  s.cameraPose = CameraPoseNow();
  s.sensorPose = {s.cameraPose.position, s.cameraPose.rotation * ScreenRotation(orientation_)};
  if (sim_->Config().profile.poseLagFrames > 0) s.laggedDepthPose = LaggedDepthPose(s.sensorPose);
  s.tracking =
      Status() == SessionStatus::Tracking ? TrackingState::Tracking : TrackingState::Paused;
  s.orientation = orientation_;
  s.screenSize = screenSize_;
  s.cameraStatus = AR_SUCCESS;
  s.depthStatus = DepthAvailability();

  // A new raw image when one is due; a little slack keeps a 30 Hz frame clock on a 15 Hz raw rate.
  const double period = options_.sensors.rawRate > 0 ? 1.0 / options_.sensors.rawRate : 0.0;
  if (s.depthStatus == AR_SUCCESS && (!raw_ || time_ - lastRawTime_ >= period - 1e-6)) {
    raw_ = std::make_shared<const RawCapture>(sim_, rawIndex_++, s.timestampNs, s.DepthPose());
    lastRawTime_ = time_;
  }
  s.raw = raw_;
  frame_ = std::make_unique<VimbraFrame>(sim_, std::move(s));
}

Pose VimbraRuntime::LaggedDepthPose(const Pose& sensorPose) {
  const int lag = sim_->Config().profile.poseLagFrames;
  if (lag <= 0) return sensorPose;
  recentPoses_.push_back(sensorPose);
  while (int(recentPoses_.size()) > lag + 1) recentPoses_.pop_front();
  return recentPoses_.front();  // `lag` frames ago, or the first pose while there are fewer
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
  planes_.Observe(*capture->Scan(), raw->depth, capture->SensorPose(), frameIndex_);
  observedRaw_ = capture->Index();
}

void VimbraRuntime::GetPlanes(std::vector<const IArDetectedPlane*>& planes,
                              TrackableQueryFilter filter) const {
  DetectPlanes();
  planes_.GetPlanes(planes, filter, frameIndex_);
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
  const bool onPlane = planes_.Raycast(camera.position, direction, filter, planeHit);
  const bool onPoint = HitFeaturePoint(camera.position, direction, filter, pointHit);
  if (!onPlane && !onPoint) return false;
  hit = onPlane && (!onPoint || planeHit.distance <= pointHit.distance) ? planeHit : pointHit;
  return true;
}

const IArAnchor* VimbraRuntime::CreateAnchor(const IArTrackable& trackable, const Pose& pose) {
  AnchorList* list = nullptr;
  if (VimbraPlane* plane = planes_.Find(&trackable)) list = &plane->anchors;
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

}  // namespace kelvaron::vimbra
