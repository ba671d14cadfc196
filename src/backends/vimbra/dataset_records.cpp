/*
 * Converts the dataset header and the record of each frame to JSON text and back. The small
 * readers throw on a missing key, a wrong shape or a number the target type cannot hold, and the
 * two public readers turn that into a failed Result with a message. Several optional keys are
 * written only when they differ from the value the reader assumes without them, so both sides must
 * change together. Images are not part of a record: it holds flags, which tell the dataset reader
 * what to take from the other tracks.
 */
#include "backends/vimbra/dataset_records.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace kelvaron::vimbra {
namespace {

using nlohmann::json;

json Vec(Vec2 v) { return json::array({v.x, v.y}); }
// Kept apart from the float version so that sizes are written as integers: Whole refuses 640.0,
// though it accepts 640.
json Vec(Vec2i v) { return json::array({v.x, v.y}); }
// Seven numbers in a flat array, the position and then the rotation with w first. ReadPose relies
// on this order.
json PoseJson(const Pose& p) {
  return json::array({p.position.x, p.position.y, p.position.z, p.rotation.w, p.rotation.x,
                      p.rotation.y, p.rotation.z});
}

// Readers that throw on a wrong shape; the callers turn that into a message.
float Num(const json& j) {
  if (!j.is_number()) throw std::runtime_error("expected a number, got " + j.dump());
  // Read as a double first, so that a value such as 1e300 can be compared with float's range
  // before the conversion.
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max()))
    throw std::runtime_error("expected a finite number, got " + j.dump());
  return static_cast<float>(d);
}
// A whole number that T holds: anything else (a fraction, 1e300, a negative count) would be
// undefined behaviour to convert.
template <typename T>
T Whole(const json& j) {
  using Limits = std::numeric_limits<T>;
  // The JSON library holds parsed numbers from 0 up as unsigned and negative ones as signed, so
  // each kind gets its own test. For a 32-bit unsigned T, 4294967295 passes, while 4294967296
  // fails here and -1 fails the lower bound below; both end in the throw.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v <= std::uint64_t(Limits::max())) return T(v);
  } else if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    // A negative value must be settled before the cast to unsigned, which would turn it into a
    // huge number.
    if (v >= std::int64_t(Limits::min()) && (v < 0 || std::uint64_t(v) <= std::uint64_t(Limits::max())))
      return T(v);
  }
  throw std::runtime_error("expected a whole number from " + std::to_string(Limits::min()) + " to " +
                           std::to_string(Limits::max()) + ", got " + j.dump());
}
// Checks only the shape; the elements are checked by whoever reads them. It has to come before the
// indexing, as reading past the end of a const JSON array is undefined.
const json& Array(const json& j, std::size_t size) {
  if (!j.is_array() || j.size() != size)
    throw std::runtime_error("expected " + std::to_string(size) + " numbers, got " + j.dump());
  return j;
}
Vec2 ReadVec2(const json& j) {
  Array(j, 2);
  return {Num(j[0]), Num(j[1])};
}
Vec2i ReadVec2i(const json& j) {
  Array(j, 2);
  return {Whole<int>(j[0]), Whole<int>(j[1])};
}
Pose ReadPose(const json& j) {
  Array(j, 7);
  Pose p;
  p.position = {Num(j[0]), Num(j[1]), Num(j[2])};
  // The rotation is taken as stored, w first, and is not normalised here.
  p.rotation = Quat(Num(j[3]), Num(j[4]), Num(j[5]), Num(j[6]));
  return p;
}
// Gives a reference into `j`, valid only while that object lives. Absent keys and values that are
// no object get the same message.
const json& At(const json& j, const char* key) {
  if (!j.is_object() || !j.contains(key)) throw std::runtime_error(std::string("no \"") + key + "\"");
  return j.at(key);
}
// The whole number at `key`; a message names the key.
template <typename T>
T WholeAt(const json& j, const char* key) {
  // A bad count then reads like this: "seed": expected a whole number from 0 to 4294967295, got
  // -1.
  try {
    return Whole<T>(At(j, key));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("\"") + key + "\": " + e.what());
  }
}

json IntrinsicsJson(const CameraIntrinsics& c) {
  return {{"focal", Vec(c.FocalLength)},
          {"principal", Vec(c.PrincipalPoint)},
          {"size", Vec(c.ImageDimensions)}};
}
// The values are placed by position, so their order here must stay that of the fields in
// CameraIntrinsics.
CameraIntrinsics ReadIntrinsics(const json& j) {
  return {ReadVec2(At(j, "focal")), ReadVec2(At(j, "principal")), ReadVec2i(At(j, "size"))};
}

// The switch has no default, so a compiler can warn about a state added later. The return after it
// covers values outside the enumeration.
const char* TrackingName(TrackingState s) {
  switch (s) {
    case TrackingState::Tracking: return "Tracking";
    case TrackingState::Paused: return "Paused";
    case TrackingState::Stopped: return "Stopped";
  }
  return "Stopped";
}
TrackingState ReadTracking(const json& j) {
  // A value that is not a string matches none of the names and ends in the throw, which shows it
  // as it was.
  const std::string name = j.is_string() ? j.get<std::string>() : "";
  if (name == "Tracking") return TrackingState::Tracking;
  if (name == "Paused") return TrackingState::Paused;
  if (name == "Stopped") return TrackingState::Stopped;
  throw std::runtime_error("unknown tracking state " + j.dump());
}

// Two pixels a side leave at least one chroma sample after halving. The upper limit bounds what a
// header can make the reader allocate: 8192 x 8192 pixels of RGBA are 268,435,456 bytes.
bool SizeOk(Vec2i s) { return s.x >= 2 && s.y >= 2 && s.x <= 8192 && s.y <= 8192; }

}  // namespace

// The sensor keys are written in full because the reader requires each of them; the optional keys
// follow at the end.
std::string WriteDatasetHeader(const DatasetHeader& h) {
  const SensorConfig& s = h.sensors;
  json sensors = {{"cameraSize", Vec(s.cameraSize)},
                  {"focalLength", Vec(s.focalLength)},
                  {"principalPoint", Vec(s.principalPoint)},
                  {"depthSize", Vec(s.depthSize)},
                  {"depthMinRange", s.depthMinRange},
                  {"depthMaxRange", s.depthMaxRange},
                  {"rawRate", s.rawRate},
                  {"rawMinRange", s.rawMinRange},
                  {"rawMaxRange", s.rawMaxRange},
                  {"rawNoiseBase", s.rawNoiseBase},
                  {"rawNoisePerSquareMetre", s.rawNoisePerSquareMetre},
                  {"rawDropout", s.rawDropout},
                  {"imageNoise", s.imageNoise},
                  {"exposure", s.exposure}};
  json j = {{"format", kDatasetFormat}, {"version", kDatasetVersion}, {"world", h.world},
            {"source", h.source},       {"seed", h.seed},             {"sensors", sensors}};
  if (!h.attribution.empty()) j["attribution"] = h.attribution;
  // Both keys are written even if only one has content, since the reader insists on "distortion"
  // once "calibration" is there.
  if (!h.intrinsicsSource.empty() || !h.distortion.empty())
    j["calibration"] = {{"source", h.intrinsicsSource}, {"distortion", h.distortion}};
  // Absent means true for posesTracked and false for surfaces, matching the defaults in
  // ReadDatasetHeader.
  if (!h.posesTracked) j["posesTracked"] = false;
  if (h.surfaces) j["surfaces"] = true;
  return j.dump();
}

// Format and version are settled before the other keys are read, so a foreign or newer file gets a
// message about that and not about some missing key.
Result<DatasetHeader> ReadDatasetHeader(const std::string& text) {
  try {
    const json j = json::parse(text);
    if (!j.is_object() || j.value("format", "") != kDatasetFormat)
      return Fail("not a dataset header (no \"format\": \"" + std::string(kDatasetFormat) + "\")");
    // When the key is missing altogether, At throws while the message is being built, and the
    // result is the catch's text: no "version".
    if (!j.contains("version") || !j.at("version").is_number_integer() ||
        j.at("version") != kDatasetVersion)
      return Fail("dataset version " + At(j, "version").dump() + " is not supported (only " +
                  std::to_string(kDatasetVersion) + ")");
    DatasetHeader h;
    h.world = j.value("world", "");
    h.source = j.value("source", "");
    h.seed = j.contains("seed") ? WholeAt<std::uint32_t>(j, "seed") : 0u;
    h.attribution = j.value("attribution", "");
    if (j.contains("calibration")) {
      const json& cal = j.at("calibration");
      h.intrinsicsSource = cal.value("source", "");
      const json& d = At(cal, "distortion");
      // The limit is tested before the loop copies anything. An empty list is accepted, a missing
      // one is not.
      if (!d.is_array() || d.size() > 8) throw std::runtime_error("calibration: expected up to 8 distortion coefficients, got " + d.dump());
      for (const json& k : d) h.distortion.push_back(Num(k));
    }
    h.posesTracked = j.value("posesTracked", true);
    h.surfaces = j.value("surfaces", false);
    const json& s = At(j, "sensors");
    SensorConfig& c = h.sensors;
    c.cameraSize = ReadVec2i(At(s, "cameraSize"));
    c.focalLength = ReadVec2(At(s, "focalLength"));
    c.principalPoint = ReadVec2(At(s, "principalPoint"));
    c.depthSize = ReadVec2i(At(s, "depthSize"));
    c.depthMinRange = Num(At(s, "depthMinRange"));
    c.depthMaxRange = Num(At(s, "depthMaxRange"));
    c.rawRate = Num(At(s, "rawRate"));
    c.rawMinRange = Num(At(s, "rawMinRange"));
    c.rawMaxRange = Num(At(s, "rawMaxRange"));
    c.rawNoiseBase = Num(At(s, "rawNoiseBase"));
    c.rawNoisePerSquareMetre = Num(At(s, "rawNoisePerSquareMetre"));
    c.rawDropout = Num(At(s, "rawDropout"));
    c.imageNoise = Num(At(s, "imageNoise"));
    c.exposure = Num(At(s, "exposure"));
    // The seed is stored once, at the top level, and copied into the sensor settings here.
    c.seed = h.seed;
    // Whole only ensured that the sizes fit an int, so negative, zero and huge ones are still
    // possible up to this point.
    if (!SizeOk(c.cameraSize) || !SizeOk(c.depthSize))
      return Fail("sensor sizes out of range: camera " + At(s, "cameraSize").dump() + ", depth " +
                  At(s, "depthSize").dump());
    if (!(c.focalLength.x > 0 && c.focalLength.y > 0))
      return Fail("focal length must be positive, got " + At(s, "focalLength").dump());
    return h;
  } catch (const std::exception& e) {
    // Syntax errors, wrong types from the JSON library and the helpers' own errors all arrive
    // here.
    return Fail(std::string("bad dataset header: ") + e.what());
  }
}

// The image pointers become flags, and each true flag stands for one sample in that image's track.
// The text has to fit the two-byte length the dataset reader expects in front of it, so at most
// 65535 bytes.
std::string WriteFrameRecord(const DatasetFrame& f) {
  json j = {{"i", f.index},
            {"t", f.timestampNs},
            {"tracking", TrackingName(f.tracking)},
            {"pose", PoseJson(f.cameraPose)},
            {"sensor", PoseJson(f.sensorPose)},
            {"orientation", static_cast<int>(f.orientation)},
            {"screen", Vec(f.screenSize)},
            {"intrinsics", IntrinsicsJson(f.textureIntrinsics)},
            {"depthStatus", f.depthStatus},
            {"camera", f.camera != nullptr},
            {"depth", f.depth != nullptr}};
  if (f.surfaces) j["surfaces"] = true;
  if (!f.imu.empty()) {
    json imu = json::array();
    // Seven values per sample: time, acceleration, rotation rate. The time stays an integer, as a
    // float could not hold nanoseconds exactly.
    for (const ImuSample& s : f.imu)
      imu.push_back({s.timestampNs, s.acceleration.x, s.acceleration.y, s.acceleration.z, s.rotationRate.x,
                     s.rotationRate.y, s.rotationRate.z});
    j["imu"] = std::move(imu);
  }
  // The key is left out when there is no raw image. "new" tells whether this frame brings its own
  // raw depth and confidence samples or repeats earlier ones.
  if (f.hasRaw)
    j["raw"] = {{"i", f.rawIndex},
                {"t", f.rawTimestampNs},
                {"sensor", PoseJson(f.rawSensorPose)},
                {"new", f.rawIsNew}};
  return j.dump();
}

// For callers with no use for the surface flag, which is dropped.
Result<DatasetFrame> ReadFrameRecord(const std::string& text, bool& hasCamera, bool& hasDepth) {
  bool hasSurfaces = false;
  return ReadFrameRecord(text, hasCamera, hasDepth, hasSurfaces);
}

// The flags are set as parsing reaches them, so after a failure they may hold old or partly
// updated values; use them only when the result is good. The image pointers in the frame are not
// filled here.
Result<DatasetFrame> ReadFrameRecord(const std::string& text, bool& hasCamera, bool& hasDepth,
                                     bool& hasSurfaces) {
  try {
    const json j = json::parse(text);
    DatasetFrame f;
    f.index = WholeAt<std::uint64_t>(j, "i");
    f.timestampNs = WholeAt<std::int64_t>(j, "t");
    f.tracking = ReadTracking(At(j, "tracking"));
    f.cameraPose = ReadPose(At(j, "pose"));
    f.sensorPose = ReadPose(At(j, "sensor"));
    const int orientation = WholeAt<int>(j, "orientation");
    // Checked before the cast, so that no number outside 0 to 5 becomes a ScreenOrientation.
    if (orientation < 0 || orientation > 5) throw std::runtime_error("bad orientation");
    f.orientation = static_cast<ScreenOrientation>(orientation);
    f.screenSize = ReadVec2i(At(j, "screen"));
    f.textureIntrinsics = ReadIntrinsics(At(j, "intrinsics"));
    f.depthStatus = WholeAt<ArStatus>(j, "depthStatus");
    // Only true and false are accepted; a 0 or 1 throws. These two flags are required, while
    // "surfaces" may be absent and is then false.
    hasCamera = At(j, "camera").get<bool>();
    hasDepth = At(j, "depth").get<bool>();
    hasSurfaces = j.value("surfaces", false);
    if (j.contains("raw")) {
      const json& r = j.at("raw");
      f.hasRaw = true;
      f.rawIndex = WholeAt<std::uint32_t>(r, "i");
      f.rawTimestampNs = WholeAt<std::int64_t>(r, "t");
      f.rawSensorPose = ReadPose(At(r, "sensor"));
      f.rawIsNew = At(r, "new").get<bool>();
    }
    if (j.contains("imu")) {
      const json& imu = j.at("imu");
      // The count is limited before any sample is copied, which bounds the size of the frame's
      // list.
      if (!imu.is_array() || imu.size() > kMaxImuSamplesPerFrame)
        throw std::runtime_error("imu: expected up to " + std::to_string(kMaxImuSamplesPerFrame) + " samples");
      for (const json& s : imu) {
        Array(s, 7);
        // Without this test the conversion below would quietly cut a fraction off, turning 12.7
        // into 12.
        if (!s[0].is_number_integer()) throw std::runtime_error("imu: a sample's time must be whole nanoseconds");
        f.imu.push_back({s[0].get<std::int64_t>(), {Num(s[1]), Num(s[2]), Num(s[3])}, {Num(s[4]), Num(s[5]), Num(s[6])}});
      }
    }
    return f;
  } catch (const std::exception& e) {
    return Fail(std::string("bad frame record: ") + e.what());
  }
}

}  // namespace kelvaron::vimbra
