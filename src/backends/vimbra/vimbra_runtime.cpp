/*
 * Drives a simulated AR session on the desktop: a clock stepped by Update, a camera that follows a
 * path or a fixed pose, and one current frame that the queries read. Update leads to MakeFrame,
 * which builds the frame from the live world or from an opened dataset and then hands it to the
 * recorder if one is running. Live frames can be prepared one step ahead on a worker thread; the
 * next update takes that frame if its state turns out identical and drops it otherwise. Planes are
 * found on demand from the current raw depth image, and hit tests and anchors build on them.
 * Recording and playback exclude each other, and the playback source can change only while the
 * session is disabled.
 */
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

// Not owned. SetCurrent stores the pointer as given, and the destructor clears it when it names
// the runtime being destroyed.
VimbraRuntime* VimbraRuntime::_current = nullptr;

// Loads the world first because it may name the sensor profile. Either load can fail, and its
// error is passed on before a runtime exists.
Result<std::unique_ptr<VimbraRuntime>> VimbraRuntime::Create(const std::string& worldNameOrPath,
                                                             const Options& options) {
  auto world = LoadWorld(worldNameOrPath);
  if (!world) return Fail(world.Error());
  Options chosen = options;
  // The first non-empty name wins: the caller's option, then the world's own, then the default. If
  // all three are empty, the profile already inside `options.sensors` stays in use.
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

// The path and the plane detector read `world` in the initialiser list, and the name is read just
// below, all before the world is moved into the simulator. Keep new uses of `world` above that
// move.
VimbraRuntime::VimbraRuntime(World world, const Options& options)
    : _options(options),
      _path(world.cameraPath, world.loopCameraPath),
      _screenSize(options.screenSize),
      _orientation(IsKnownOrientation(options.orientation) ? options.orientation
                                                           : ScreenOrientation::Portrait),
      _planes(std::make_unique<PlaneDetector>(world, &_tracking)) {
  if (_options.worldName.empty()) _options.worldName = world.name;
  _sim = std::make_shared<SensorSimulator>(std::make_shared<const World>(std::move(world)),
                                           options.sensors);
  // A second share of the live simulator: playback replaces `_sim`, and leaving playback restores
  // it from here.
  _liveSim = _sim;
  // The handles point into this object and back at it, so a runtime must stay at one address for
  // as long as they are in use.
  _sessionHandle.runtime = this;
  _frameHandle.runtime = this;
  _native.SessionHandle = &_sessionHandle;
  _native.FrameHandle = &_frameHandle;
  // From here on `_frame` is set, which SetConfig and the queries rely on: they dereference it
  // without a check.
  MakeFrame();
}

VimbraRuntime::~VimbraRuntime() {
  // The worker reads the predicted frame, so it has to be stopped before members go away.
  DropPrediction();
  // A recording in progress is finished, not left half-written.
  if (_recorder) (void)StopRecording();
  if (_current == this) _current = nullptr;
}

VimbraRuntime* VimbraRuntime::Current() {
  return _current;
}
void VimbraRuntime::SetCurrent(VimbraRuntime* runtime) {
  _current = runtime;
}

// Two runtimes may exist at once, but just the current one hands out its native session; the other
// gets null.
const ArNativeSession* VimbraRuntime::NativeSession() const {
  return _current == this ? &_native : nullptr;
}

// Takes effect with the next frame made; the frame in hand keeps its screen. A size of (0, 800)
// becomes (1, 800), and an unknown orientation leaves the previous one in place.
void VimbraRuntime::SetScreen(Vec2i size, ScreenOrientation orientation) {
  _screenSize = glm::max(size, Vec2i(1));
  if (IsKnownOrientation(orientation)) _orientation = orientation;
}

// Does nothing while disabled. A zero, negative or non-finite step still makes a frame with a new
// index, but the clock stands still and `_lastStep` becomes 0, which keeps Predict from running
// ahead.
void VimbraRuntime::Update(double deltaSeconds) {
  if (!_enabled) return;
  const bool step = deltaSeconds > 0.0 && std::isfinite(deltaSeconds);
  if (step) _time += deltaSeconds;  // never back
  _lastStep = step ? deltaSeconds : 0.0;
  ++_frameIndex;
  if (_playback) _playback->Advance(deltaSeconds);
  MakeFrame();
}

// The pose holds for every time asked about, including the predicted next frame, until
// FollowCameraPath is called. A prediction made along the old path no longer matches and is
// dropped.
void VimbraRuntime::SetCameraPose(const Pose& cameraPose) {
  _poseOverride = true;
  _overridePose = cameraPose;
}

void VimbraRuntime::FollowCameraPath() {
  _poseOverride = false;
}

Pose VimbraRuntime::CameraPoseAt(double time) const {
  return _poseOverride ? _overridePose : _path.Evaluate(time);
}

SessionStatus VimbraRuntime::Status() const {
  return StatusAt(_time);
}

// Takes the time as a parameter so that a predicted frame can ask about a moment the clock has not
// reached. The order matters: during the start delay the answer is Initializing even if tracking
// is marked lost.
SessionStatus VimbraRuntime::StatusAt(double time) const {
  if (!_enabled) return SessionStatus::NotTracking;
  if (time < _options.trackingStartDelay) return SessionStatus::Initializing;
  if (_trackingLost) return SessionStatus::LostTracking;
  if (_playback && _playback->Current().tracking != TrackingState::Tracking)
    return SessionStatus::LostTracking;
  return SessionStatus::Tracking;
}

ArStatus VimbraRuntime::DepthAvailability() const {
  return DepthAvailabilityAt(_time);
}

// The checks run from lasting causes to passing ones, and the first that applies is reported:
// depth not switched on, then not supported, then start-up and tracking.
ArStatus VimbraRuntime::DepthAvailabilityAt(double time) const {
  if (_config.Depth != DepthMode::Automatic) return AR_ERROR_ILLEGAL_STATE;
  if (!_depthSupported) return AR_ERROR_UNSUPPORTED_CONFIGURATION;
  // Pausing is left out: a paused session's last frame stays readable.
  if (time < _options.trackingStartDelay) return AR_ERROR_NOT_YET_AVAILABLE;
  if (_trackingLost) return AR_ERROR_NOT_TRACKING;
  // The two delays add up. With a tracking delay of 1 s and a depth delay of 2 s, depth is not yet
  // available at 2.5 s and is available at 3 s.
  if (time < _options.trackingStartDelay + _options.depthStartDelay)
    return AR_ERROR_NOT_YET_AVAILABLE;
  return AR_SUCCESS;
}

void VimbraRuntime::MakeFrame() {
  if (_playback) {
    MakePlaybackFrame();
  } else {
    MakeLiveFrame();
  }
  if (_recorder) RecordFrame();
}

// Builds a live frame's state for any time and index. What it advances (raw index, last raw time,
// recent poses) lives in `clock`, so the caller chooses between moving the real clock and moving a
// copy for a prediction.
VimbraFrame::State VimbraRuntime::LiveState(double time, std::uint64_t index,
                                             LiveClock& clock) const {
  VimbraFrame::State s;
  s.index = index;
  s.timestampNs = kClockOriginNs + std::llround(time * 1e9);
  s.cameraPose = CameraPoseAt(time);
  // The sensor shares the camera's position and differs by the screen's rotation.
  // MakePlaybackFrame applies the inverse of this relation.
  s.sensorPose = {s.cameraPose.position, s.cameraPose.rotation * ScreenRotation(_orientation)};
  if (_sim->Config().profile.poseLagFrames > 0)
    s.laggedDepthPose = LaggedDepthPose(s.sensorPose, clock.recentPoses);
  s.tracking =
      StatusAt(time) == SessionStatus::Tracking ? TrackingState::Tracking : TrackingState::Paused;
  s.orientation = _orientation;
  s.screenSize = _screenSize;
  s.cameraStatus = AR_SUCCESS;
  s.depthStatus = DepthAvailabilityAt(time);

  // A new raw image when one is due; a little slack keeps a 30 Hz frame clock on a 15 Hz raw rate.
  const double period = _options.sensors.rawRate > 0 ? 1.0 / _options.sensors.rawRate : 0.0;
  // On a 30 Hz frame clock a 15 Hz raw rate captures on every second frame. A 20 Hz rate does too:
  // 0.05 s has not passed after one frame (0.033 s), so the capture waits for the second (0.067
  // s). A rate of 0 or less gives a period of 0, hence a capture per frame.
  if (s.depthStatus == AR_SUCCESS && (!clock.raw || time - clock.lastRawTime >= period - 1e-6)) {
    // The capture is placed at the depth pose, so a lagging profile affects raw depth as well.
    clock.raw =
        std::make_shared<const RawCapture>(_sim, clock.rawIndex++, s.timestampNs, s.DepthPose(),
                                           std::uint32_t(index));
    clock.lastRawTime = time;
  }
  s.raw = clock.raw;
  return s;
}

void VimbraRuntime::MakeLiveFrame() {
  RefreshTracking();
  // What the previous frame asked for is what the next prediction makes ahead.
  const unsigned uses = _frame ? _frame->Uses() : 0u;
  // This moves the real clock, and may create a raw capture that TakePrediction then swaps for the
  // predicted one.
  VimbraFrame::State s = LiveState(_time, _frameIndex, _clock);
  _frame = TakePrediction(s);
  if (!_frame) _frame = std::make_unique<VimbraFrame>(_sim, std::move(s));
  // Nothing is predicted after a frame whose images nobody asked for, so the first frame never
  // starts a worker.
  if (_options.pipelined && uses != 0u) Predict(uses);
}

namespace {

// The live state and the prediction each create their own capture object for the same moment, so
// live captures are compared by content. Recorded captures match only when they are the same
// object.
bool SameCapture(const RawCapture* a, const RawCapture* b) {
  if (a == b) return true;
  return a && b && !a->Recorded() && !b->Recorded() && a->Index() == b->Index() && a->Frame() == b->Frame() &&
         a->TimestampNs() == b->TimestampNs() && a->SensorPose() == b->SensorPose();
}

// Exact comparison works because both states come from LiveState with the same arithmetic. If the
// step changes from 16 ms to 17 ms, or the pose, screen or depth status changes in between, the
// states differ and the prediction is not used.
bool SameFrame(const VimbraFrame::State& a, const VimbraFrame::State& b) {
  return a.index == b.index && a.timestampNs == b.timestampNs && a.cameraPose == b.cameraPose &&
         a.sensorPose == b.sensorPose && a.laggedDepthPose == b.laggedDepthPose &&
         a.tracking == b.tracking && a.orientation == b.orientation &&
         a.screenSize == b.screenSize && a.cameraStatus == b.cameraStatus &&
         a.depthStatus == b.depthStatus && !a.recorded && !b.recorded &&
         SameCapture(a.raw.get(), b.raw.get());
}

}  // namespace

// Returns the predicted frame if it equals `s`, otherwise null. The prediction is gone afterwards
// either way.
std::unique_ptr<VimbraFrame> VimbraRuntime::TakePrediction(const VimbraFrame::State& s) {
  if (!_prediction) return nullptr;
  std::unique_ptr<VimbraFrame> frame;
  const VimbraFrame::State& p = _prediction->frame->GetState();
  if (_prediction->frame->Simulator() == _sim.get() && SameFrame(p, s)) {
    // The prediction's raw capture holds the images made ahead: it becomes the live one.
    if (s.raw && p.raw != s.raw && _clock.raw == s.raw) _clock.raw = p.raw;
    // Waiting before the hand-over also means that the cancel flag DropPrediction sets below comes
    // after the work is done and cannot cut it short.
    _prediction->work.wait();  // its images are complete or in hand
    frame = std::move(_prediction->frame);
  }
  DropPrediction();
  return frame;
}

// Assumes that the next update repeats the last step; without a positive step there is no time to
// predict for.
void VimbraRuntime::Predict(unsigned uses) {
  DropPrediction();
  if (!(_lastStep > 0.0)) return;
  // A copy, so that predicting ahead does not use up a raw index or a pose of the live clock. A
  // capture already taken is shared between the two.
  LiveClock clock = _clock;
  auto frame = std::make_unique<VimbraFrame>(_sim, LiveState(_time + _lastStep, _frameIndex + 1, clock));
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // Taken before the braces below, which are evaluated left to right: by the time the worker
  // starts, `frame` has been moved from. The frame object itself does not move.
  const VimbraFrame* next = frame.get();
  _prediction = Prediction{std::move(frame), cancel, std::async(std::launch::async, [next, uses, cancel] {
                             next->Prefetch(uses, *cancel);
                           })};
}

// Blocks until the worker has stopped, which may take as long as the image it is working on.
void VimbraRuntime::DropPrediction() {
  if (!_prediction) return;
  _prediction->cancel->store(true);
  if (_prediction->work.valid()) _prediction->work.wait();  // the worker reads the frame
  _prediction.reset();
}

// Call once per frame, since each call adds a pose. With a lag of 2, the fourth call holds P0 to
// P3, drops P0 and returns P1, which is two frames before P3.
Pose VimbraRuntime::LaggedDepthPose(const Pose& sensorPose, std::deque<Pose>& recentPoses) const {
  const int lag = _sim->Config().profile.poseLagFrames;
  if (lag <= 0) return sensorPose;
  recentPoses.push_back(sensorPose);
  while (int(recentPoses.size()) > lag + 1) recentPoses.pop_front();
  return recentPoses.front();  // `lag` frames ago, or the first pose while there are fewer
}

// Listeners hear of real changes only; setting the same value again returns early. As they are
// called from a copy, one removed by an earlier listener in the same round is still called.
void VimbraRuntime::SetEnabled(bool enabled) {
  if (enabled == _enabled) return;
  _enabled = enabled;
  RefreshTracking();
  // A paused session keeps its last frame readable; resuming makes frames again from the next
  // Update.
  // Copy first: a listener may add or remove listeners.
  const auto listeners = _enabledListeners;
  for (const auto& [id, listener] : listeners) listener(enabled);
}

// Ids count upwards, so the id of a removed listener is not handed to a later one.
int VimbraRuntime::AddEnabledListener(std::function<void(bool)> listener) {
  const int id = _nextListenerId++;
  _enabledListeners[id] = std::move(listener);
  return id;
}

void VimbraRuntime::RemoveEnabledListener(int id) {
  _enabledListeners.erase(id);
}

// The frame in hand is updated too, so a changed depth mode shows at once instead of after the
// next Update, which a paused session would not get.
void VimbraRuntime::SetConfig(const ArSessionConfig& config) {
  _config = config;
  _frame->SetDepthStatus(DepthAvailability());
}

bool VimbraRuntime::IsDepthModeSupported(DepthMode mode) const {
  return mode == DepthMode::Disabled || _depthSupported;
}

// Status changes at once, so Raycast refuses from here on, while the frame in hand keeps the
// tracking state it was made with.
void VimbraRuntime::SetTrackingLost(bool lost) {
  _trackingLost = lost;
  RefreshTracking();
}

// Runs when planes are queried, not per frame, and handles each raw capture once by remembering
// its index. If the raw images are unavailable the index is not stored, so the next query tries
// again.
void VimbraRuntime::DetectPlanes() const {
  const RawCapture* capture = _frame->RawCaptureInfo();
  if (!capture || capture->Index() == _observedRaw) return;
  auto raw = _frame->Raw();
  if (!raw) return;
  // The finder exists during playback, where planes have to come from depth alone: a recorded
  // capture has no scan for the detector to read.
  if (_planeFinder)
    _planeFinder->Observe(raw->depth, _sim->DepthIntrinsics(), capture->SensorPose(), _frameIndex);
  else
    _planes->Observe(*capture->Scan(), raw->depth, capture->SensorPose(), _frameIndex);
  _observedRaw = capture->Index();
}

void VimbraRuntime::GetPlanes(std::vector<const IArDetectedPlane*>& planes,
                              TrackableQueryFilter filter) const {
  DetectPlanes();
  _planes->GetPlanes(planes, filter, _frameIndex);
}

// Casts the ray against the true world and accepts the hit if a visual feature could plausibly be
// there. `direction` must be of unit length, as its dot product with the normal is used as a
// cosine.
bool VimbraRuntime::HitFeaturePoint(const Vec3& origin, const Vec3& direction,
                                    TrackableHitFlags filter, ArHit& hit) const {
  const bool withNormal = Any(filter & TrackableHitFlags::FeaturePointWithSurfaceNormal);
  if (!withNormal && !Any(filter & TrackableHitFlags::FeaturePoint)) return false;
  // Visual features exist where the camera sees texture: not on dark or grazing surfaces, and
  // not beyond the sensor's reach.
  const SensorConfig& config = _sim->Config();
  const RayHit ray = _sim->Tracer().Cast(origin, direction, config.rawMaxRange);
  if (!ray.hit) return false;
  const World& world = GetWorld();
  const SurfaceMaterial& material =
      world.materials[std::size_t(world.surfaces[std::size_t(ray.surface)].material)];
  // 1 means seen head-on and 0 edge-on. A ray 80 degrees off the normal gives about 0.17, which a
  // limit of 0.2 would reject.
  const float facing = std::abs(glm::dot(ray.normal, direction));
  if (facing < config.grazingCosine ||
      Luminance(SurfaceAlbedo(material, ray, 0.01f)) < config.darkAlbedo)
    return false;
  // The pose's y axis follows the surface normal, or points back along the ray when no normal was
  // asked for. If both flags are set, the one with the normal wins.
  const Vec3 up = withNormal ? ray.normal : -direction;
  hit.pose = {ray.point, math::FromToRotation(Vec3(0, 1, 0), up)};
  hit.distance = ray.distance;
  // Each hit adds a new feature point, and the caller receives its address, so `_featurePoints`
  // must never relocate its elements.
  _featurePoints.emplace_back(&_tracking, hit.pose);
  hit.trackable = &_featurePoints.back();
  hit.flags = withNormal ? TrackableHitFlags::FeaturePointWithSurfaceNormal
                         : TrackableHitFlags::FeaturePoint;
  return true;
}

bool VimbraRuntime::Raycast(Vec2 screenPoint, TrackableHitFlags filter, ArHit& hit) const {
  if (Status() != SessionStatus::Tracking) return false;
  DetectPlanes();
  const Vec2i screen = _frame->ScreenSize();
  // Dividing by size minus one puts the last pixel at exactly 1: 539 / 539 on a screen 540 wide.
  // The lower bound of 1 avoids dividing by zero on a one-pixel screen.
  const Vec2 uv = screenPoint / Vec2(glm::max(screen - 1, Vec2i(1)));
  const Pose camera = _frame->CameraPose();
  const Vec3 direction = glm::normalize(camera.rotation * ScreenUvRay(_frame->GetViewWindow(), uv));
  ArHit planeHit, pointHit;
  const bool onPlane = _planes->Raycast(camera.position, direction, filter, planeHit);
  const bool onPoint = _playback ? HitRecordedDepth(camera.position, direction, filter, pointHit)
                                 : HitFeaturePoint(camera.position, direction, filter, pointHit);
  if (!onPlane && !onPoint) return false;
  // The nearer hit wins, and a plane wins a tie.
  hit = onPlane && (!onPoint || planeHit.distance <= pointHit.distance) ? planeHit : pointHit;
  return true;
}

// Finds the trackable by address among the current detector's planes and the feature points.
// Returns null if it is not there, as with planes of a detector that was since replaced, or if it
// is not being tracked.
const IArAnchor* VimbraRuntime::CreateAnchor(const IArTrackable& trackable, const Pose& pose) {
  AnchorList* list = nullptr;
  if (VimbraPlane* plane = _planes->Find(&trackable)) list = &plane->anchors;
  for (VimbraFeaturePoint& point : _featurePoints)
    if (&point == &trackable) list = &point.anchors;
  if (!list || trackable.GetTrackingState() != TrackingState::Tracking) return nullptr;
  _anchors.emplace_back(&_tracking, &trackable, pose);
  // The trackable's list keeps a pointer to the anchor, so `_anchors` too must keep its elements
  // in place.
  list->Add(&_anchors.back());
  return &_anchors.back();
}

void VimbraRuntime::SetDepthModeSupported(bool supported) {
  _depthSupported = supported;
  _frame->SetDepthStatus(DepthAvailability());
}

// ---- Recording ----

DatasetHeader VimbraRuntime::RecordingHeader() const {
  DatasetHeader header;
  if (_playback) {
    header = _playback->Header();
  } else {
    header.world = _options.worldName;
    header.attribution = GetWorld().credit;
    header.source = "simulated";
    header.seed = _options.sensors.seed;
    header.sensors = _options.sensors;
  }
  header.surfaces = _options.recordSurfaces && !_playback;
  return header;
}

// The frame in hand is not written; recording begins with the next one made. If the file cannot be
// opened, only the message changes.
ArStatus VimbraRuntime::StartRecording(const ArRecordingConfig& config) {
  if (_recorder || _playback) return AR_ERROR_ILLEGAL_STATE;
  if (config.Mp4DatasetFilePath.empty()) return AR_ERROR_INVALID_ARGUMENT;
  auto writer = DatasetWriter::Open(config.Mp4DatasetFilePath, RecordingHeader());
  if (!writer) {
    _message = writer.Error();
    Log::Error("Cannot start recording: " + _message);
    return AR_ERROR_FATAL;
  }
  _recorder = std::move(writer).Value();
  _imu = std::make_unique<ImuSimulator>(_sim->Config().profile, _sim->Config().seed);
  // With no previous time, the first recorded frame covers a single IMU sample interval.
  _imuFrom.reset();
  _recordingFailed = false;
  _recordedRaw = false;
  _message.clear();
  return AR_SUCCESS;
}

void VimbraRuntime::RecordFrame() {
  // After a failed append the remaining frames are skipped, and RecordingStatus reports the error
  // until StopRecording is called.
  if (_recordingFailed) return;
  const VimbraFrame& f = *_frame;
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
  // A frame can still carry an older capture while depth is unavailable, so the status is checked
  // as well as the pointer.
  if (const RawCapture* raw = f.RawCaptureInfo(); raw && f.RawDepthStatus() == AR_SUCCESS) {
    d.hasRaw = true;
    d.rawIndex = raw->Index();
    d.rawTimestampNs = raw->TimestampNs();
    d.rawSensorPose = raw->SensorPose();
    // The frame that took the raw image carries it, and so does the first frame recorded: the
    // session had that image when the recording began, and playback must have it from the start.
    d.rawIsNew = raw->TimestampNs() == s.timestampNs || !_recordedRaw;
    if (d.rawIsNew) {
      d.raw = f.Raw();
      _recordedRaw = true;
    }
  }
  if (_options.recordSurfaces) d.surfaces = f.SurfaceIds();
  RecordImu(d);
  if (auto r = _recorder->Append(std::move(d)); !r) {
    _recordingFailed = true;
    _message = r.Error();
    Log::Error("Recording failed: " + _message);
  }
}

void VimbraRuntime::RecordImu(DatasetFrame& d) {
  // The samples since the previous recorded frame (the first frame: the one at its own time),
  // along the path the sensor follows with the screen held as it is now.
  const double now = double(d.timestampNs - kClockOriginNs) / 1e9;
  // After a long gap (a paused session) only the latest samples a record holds are made.
  const double earliest = now - double(kMaxImuSamplesPerFrame) / _imu->Rate();
  // Starts where the previous record ended, but no further back than one record can hold. Were the
  // limit 400 samples at 200 Hz, a pause of 10 s would yield just the last 2 s.
  const double from = std::max(_imuFrom.value_or(now - 1.0 / _imu->Rate()), earliest);
  _imuFrom = now;
  const Quat turn = ScreenRotation(_orientation);
  d.imu = _imu->Samples(
      [&](double t) {
        const Pose c = CameraPoseAt(t);
        return Pose{c.position, c.rotation * turn};
      },
      from, now, [](double t) { return kClockOriginNs + std::llround(t * 1e9); });
  if (d.imu.size() > kMaxImuSamplesPerFrame)  // the grid's rounding at the gap's start
    d.imu.erase(d.imu.begin(), d.imu.end() - std::ptrdiff_t(kMaxImuSamplesPerFrame));
}

ArStatus VimbraRuntime::StopRecording() {
  if (!_recorder) return AR_ERROR_ILLEGAL_STATE;
  auto finished = _recorder->Finish();
  // Path and count are read before the writer is released. It is released even if finishing
  // failed, so a new recording can be started.
  const std::string path = _recorder->Path();
  const std::int64_t frames = _recorder->FramesWritten();
  _recorder.reset();
  _recordingFailed = false;
  if (!finished) {
    _message = finished.Error();
    Log::Error("Recording failed, the previous file is kept: " + _message);
    return AR_ERROR_FATAL;
  }
  Log::Info("Recorded " + std::to_string(frames) + " frames to " + path);
  return AR_SUCCESS;
}

ArRecordingStatus VimbraRuntime::RecordingStatus() const {
  if (!_recorder) return ArRecordingStatus::None;
  return _recordingFailed || _recorder->Failed() ? ArRecordingStatus::IoError
                                                 : ArRecordingStatus::Ok;
}

// ---- Playback ----

void VimbraRuntime::ReplacePlanes(const World& world) {
  // Trackables handed out stay valid: the old detector is kept, its planes and the anchors made
  // so far no longer tracked.
  _planes->Retire();
  for (VimbraAnchor& anchor : _anchors) anchor.stopped = true;
  _retiredPlanes.push_back(std::move(_planes));
  _planes = std::make_unique<PlaneDetector>(world, &_tracking);
  // No ordinary capture index equals this value. Without the reset, a capture of the new source
  // that happened to have the last observed index would be skipped.
  _observedRaw = ~0u;
}

// An empty optional returns to the live world. A dataset is opened before anything is changed, so
// a failure leaves the present source running.
ArStatus VimbraRuntime::SetPlaybackDataset(const std::optional<std::string>& path) {
  if (_enabled) return AR_ERROR_ILLEGAL_STATE;
  if (_recorder) return AR_ERROR_ILLEGAL_STATE;
  if (!path) {
    if (!_playback) return AR_SUCCESS;
    _playback.reset();
    _planeFinder.reset();
    // There is no prediction to drop on this path: entering playback dropped it, and played frames
    // do not start one.
    _sim = _liveSim;
    _raw.reset();
    // The live clock then takes a fresh capture as soon as depth is available, instead of waiting
    // out the raw period.
    _clock.raw.reset();
    ReplacePlanes(_sim->GetWorld());
    MakeFrame();
    return AR_SUCCESS;
  }
  auto playback = DatasetPlayback::Open(*path, _options.loopPlayback);
  if (!playback) {
    _message = playback.Error();
    Log::Error("Cannot play back: " + _message);
    return AR_ERROR_INVALID_ARGUMENT;
  }
  DropPrediction();
  _playback = std::move(playback).Value();
  _message.clear();
  if (!_playback->Header().posesTracked)
    Log::Warning("The dataset " + *path + " has no tracked poses (the camera is held level at one place): "
                 "effects that build up as the camera moves (point clouds, scanned meshes) see one view only");
  _sim = _playback->Simulator();
  _raw.reset();
  _clock.raw.reset();
  ReplacePlanes(_sim->GetWorld());
  // Must follow ReplacePlanes, because the finder is bound to the detector created there.
  _planeFinder = std::make_unique<DepthPlaneFinder>(*_planes);
  // The session is disabled at this point, so without this call the old source's frame would stay
  // readable until the first Update.
  MakeFrame();
  return AR_SUCCESS;
}

ArPlaybackStatus VimbraRuntime::PlaybackStatus() const {
  return _playback ? _playback->Status() : ArPlaybackStatus::None;
}

void VimbraRuntime::MakePlaybackFrame() {
  const DatasetFrame& d = _playback->Current();
  // The comparison with the last message keeps a lasting condition from being logged again on each
  // frame.
  if (_playback->Status() != ArPlaybackStatus::Ok && _message != _playback->Message() &&
      !_playback->Message().empty()) {
    _message = _playback->Message();
    if (_playback->Status() == ArPlaybackStatus::IoError)
      Log::Error("Playback failed: " + _message);
    else
      Log::Warning(_message);
  }
  RefreshTracking();
  VimbraFrame::State s;
  s.index = _frameIndex;
  s.timestampNs = d.timestampNs;
  s.sensorPose = d.sensorPose;
  // The camera turns with today's screen; the recorded pose stands when the screen is as it was.
  s.cameraPose = _orientation == d.orientation
                     ? d.cameraPose
                     : Pose{d.sensorPose.position,
                            math::Normalize(d.sensorPose.rotation *
                                            math::Inverse(ScreenRotation(_orientation)))};
  s.tracking = d.tracking;
  s.orientation = _orientation;
  s.screenSize = _screenSize;
  s.recorded = true;
  s.camera = d.camera;
  s.depth = d.depth;
  s.surfaces = d.surfaces;
  s.cameraStatus = d.camera ? AR_SUCCESS : AR_ERROR_NOT_YET_AVAILABLE;
  const ArStatus configured = DepthAvailability();
  // The session's own state comes first, then the status that was recorded, and last a missing
  // image.
  s.depthStatus = configured != AR_SUCCESS ? configured
                  : d.depthStatus != AR_SUCCESS ? d.depthStatus
                  : d.depth ? AR_SUCCESS
                            : AR_ERROR_NOT_YET_AVAILABLE;
  if (d.hasRaw && d.raw) {
    // Frames with the same raw index share one capture object; a new one is made when the index
    // changes.
    if (!_raw || _raw->Index() != d.rawIndex)
      _raw = std::make_shared<const RawCapture>(d.raw, d.rawIndex, d.rawTimestampNs, d.rawSensorPose);
  } else {
    _raw.reset();
  }
  s.raw = _raw;
  _frame = std::make_unique<VimbraFrame>(_sim, std::move(s));
}

// Projects the ray into the recorded depth image, reads the depth there and walks that far along
// the ray. The projection uses the direction alone, so `origin` has to be the sensor's position.
bool VimbraRuntime::HitRecordedDepth(const Vec3& origin, const Vec3& direction,
                                     TrackableHitFlags filter, ArHit& hit) const {
  const bool withNormal = Any(filter & TrackableHitFlags::FeaturePointWithSurfaceNormal);
  if (!withNormal && !Any(filter & TrackableHitFlags::FeaturePoint)) return false;
  auto depth = _frame->Depth();
  if (!depth || depth->width < 3 || depth->height < 3) return false;
  const Pose sensor = _frame->SensorPose();
  const Vec3 local = math::Inverse(sensor.rotation) * direction;
  // Rays pointing sideways or backwards never meet the image, and the divisions by `local.z` below
  // need it clear of zero.
  if (local.z <= 1e-6f) return false;
  // Image rows grow downwards while the sensor's y points up, hence the minus. With focal length
  // 100 and principal point (80, 60), a local ray (0.5, 0.25, 1) lands on pixel (130, 35).
  const CameraIntrinsics intr = _sim->DepthIntrinsics();
  // The depth pixel the ray meets, by the depth image's own intrinsics.
  const Vec2 pixel(intr.PrincipalPoint.x + intr.FocalLength.x * local.x / local.z,
                   intr.PrincipalPoint.y - intr.FocalLength.y * local.y / local.z);
  const int x = int(std::lround(pixel.x)), y = int(std::lround(pixel.y));
  // The outermost pixels are refused so that all four neighbours used for the normal exist.
  if (x < 1 || y < 1 || x >= depth->width - 1 || y >= depth->height - 1) return false;
  auto pointAt = [&](int px, int py, Vec3& p) {
    const std::uint16_t mm = depth->At(px, py);
    if (mm == 0) return false;
    p = sensor.TransformPoint(ImagePixelRay(intr, Vec2(float(px), float(py))) * (float(mm) * 0.001f));
    return true;
  };
  Vec3 centre;
  // A hole at the nearest pixel rejects the hit, even if the pixels around it have depth.
  if (!pointAt(x, y, centre)) return false;
  // Between pixel centres the depth is interpolated, unless the four disagree (an edge).
  float z = float(depth->At(x, y)) * 0.001f;
  const int x0 = std::clamp(int(std::floor(pixel.x)), 0, depth->width - 2);
  const int y0 = std::clamp(int(std::floor(pixel.y)), 0, depth->height - 2);
  const float a = depth->At(x0, y0), b = depth->At(x0 + 1, y0), c = depth->At(x0, y0 + 1),
              e = depth->At(x0 + 1, y0 + 1);
  const float lo = std::min({a, b, c, e}), hi = std::max({a, b, c, e});
  // Interpolates if none of the four is a hole and they lie within 10 percent of the smallest.
  // From 2000 to 2150 mm the spread of 150 is under 200 and they blend; from 2000 to 2300 mm the
  // nearest pixel's depth stands.
  if (lo > 0 && hi - lo < 0.1f * lo) {
    const float fx = std::clamp(pixel.x - float(x0), 0.0f, 1.0f), fy = std::clamp(pixel.y - float(y0), 0.0f, 1.0f);
    z = ((a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + e * fx) * fy) * 0.001f;
  }
  // `z` is measured along the viewing axis, so dividing by `local.z` turns it into distance along
  // the ray: 2 m at a `local.z` of 0.8 is 2.5 m.
  const Vec3 point = origin + direction * (z / local.z);
  Vec3 up = -direction;
  Vec3 l, r, u, d;
  // The normal is the cross product of the horizontal and vertical differences between neighbours.
  // If one of them is a hole, or the differences are parallel, `up` keeps pointing back along the
  // ray.
  if (withNormal && pointAt(x - 1, y, l) && pointAt(x + 1, y, r) && pointAt(x, y - 1, u) &&
      pointAt(x, y + 1, d)) {
    Vec3 n = glm::cross(r - l, d - u);
    if (glm::length(n) > 1e-9f) {
      n = glm::normalize(n);
      // The sign of the cross product is not relied on: a normal pointing away from the viewer is
      // flipped.
      up = glm::dot(n, direction) > 0 ? -n : n;
    }
  }
  hit.pose = {point, math::FromToRotation(Vec3(0, 1, 0), up)};
  hit.distance = glm::length(point - origin);
  _featurePoints.emplace_back(&_tracking, hit.pose);
  hit.trackable = &_featurePoints.back();
  hit.flags = withNormal ? TrackableHitFlags::FeaturePointWithSurfaceNormal
                         : TrackableHitFlags::FeaturePoint;
  return true;
}

}  // namespace kelvaron::vimbra
