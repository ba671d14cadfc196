/*
 * Turns a TUM RGB-D folder into a dataset file. ImportTum drives it: ReadTumSequence collects the
 * image pairs, the poses or accelerometer samples, the camera and the image size; TumSensorConfig
 * derives the sensor set-up; then LoadTumFrame builds the frames one at a time for the
 * DatasetWriter. The sequence holds only lists and file names, and images are decoded when their
 * frame is loaded. Times stay in TUM's nanoseconds until LoadTumFrame shifts them to the dataset
 * clock, and poses stay in TUM's frame until TumPoseAt converts them. The same SensorConfig must
 * reach both the header and the frames.
 */
#include "backends/vimbra/tum_import.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <sstream>

#include "backends/vimbra/dataset_writer.hpp"
#include "backends/vimbra/tum_frame.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "core/file_read.hpp"
#include "core/image.hpp"

namespace kelvaron::vimbra {
namespace {

// A 16-bit value therefore reaches at most 65535 / 5000 = 13.107 m, and zero marks a pixel without
// a measurement.
constexpr float kMetresPerUnit = 1.0f / 5000.0f;  // TUM depth PNGs: 5000 per metre

// "1305031236.993680" to nanoseconds, without the rounding a double would bring; false for
// anything but digits with an optional fraction, and for times past kTumMaxSeconds.
bool ParseTime(const std::string& text, std::int64_t& ns) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Twelve digits at most keep std::stoll from overflowing, and more than nine decimals would be
  // finer than a nanosecond. The whole part is required, so ".5" is refused while "12." is
  // accepted.
  if (whole.empty() || whole.size() > 12 || fraction.size() > 9) return false;
  for (char c : whole + fraction)
    if (c < '0' || c > '9') return false;
  const std::int64_t seconds = std::stoll(whole);
  if (seconds > kTumMaxSeconds) return false;
  // Padding on the right makes the digits count nanoseconds: "993680" becomes "993680000", that is
  // 993,680,000 ns. The range check on the seconds comes before the multiplication below.
  fraction.resize(9, '0');
  ns = seconds * 1'000'000'000LL + std::stoll(fraction);
  return true;
}

// One line of a list with its origin, so that errors found long after reading, such as a missing
// image, can still name the line.
struct ListRow {
  std::vector<std::string> words;
  std::string where;  // "path:line"
};

// Lines of a TUM list without comments, split into words. Lists are regular files: a FIFO or a
// folder in their place is refused before anything is read.
Result<std::vector<ListRow>> ReadList(const std::filesystem::path& path, std::size_t words) {
  auto text = ReadRegularFile(path);
  if (!text) return Fail(text.Error());
  std::istringstream in(*text);
  std::vector<ListRow> rows;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream split(line);
    ListRow row{{}, path.string() + ":" + std::to_string(number)};
    for (std::string w; split >> w;) row.words.push_back(w);
    if (row.words.empty()) continue;
    // Rows may have more fields than asked for, never fewer. RowTime and RowNumbers index the
    // words without checking and rely on this minimum.
    if (row.words.size() < words)
      return Fail(row.where + ": expected " + std::to_string(words) + " fields, got " +
                  std::to_string(row.words.size()));
    rows.push_back(std::move(row));
  }
  return rows;
}

// `word` must be below the count the list was read with; an association row has a time at 0 and
// another at 2.
Result<std::int64_t> RowTime(const ListRow& row, std::size_t word) {
  std::int64_t ns = 0;
  if (!ParseTime(row.words[word], ns))
    return Fail(row.where + ": bad timestamp \"" + row.words[word] +
                "\" (Unix seconds from 0 to " + std::to_string(kTumMaxSeconds) + ")");
  return ns;
}

// Each row's numbers after the timestamp, all finite.
Result<std::vector<float>> RowNumbers(const ListRow& row, std::size_t count, const char* what) {
  std::vector<float> values;
  for (std::size_t k = 1; k <= count; ++k) {
    char* end = nullptr;
    const float v = std::strtof(row.words[k].c_str(), &end);
    // Trailing characters are refused, as are "nan", "inf" and numbers too large for a float,
    // which strtof returns as infinity.
    if (end != row.words[k].c_str() + row.words[k].size() || !std::isfinite(v))
      return Fail(row.where + ": " + what + " needs finite numbers, got \"" + row.words[k] + "\"");
    values.push_back(v);
  }
  return values;
}

// Judges the text of the path alone. A ".." anywhere is refused, so "rgb/../rgb/1.png" fails even
// though it leads back into the folder.
bool Within(const std::filesystem::path& folder, const std::string& relative) {
  // Lists name files inside the folder; nothing else is read.
  const std::filesystem::path p(relative);
  if (p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  (void)folder;
  return true;
}

std::uint8_t ToByte(float v) {
  // Adding 0.5 before the truncating cast rounds to nearest; the clamp catches sums such as 256
  // that would otherwise not fit a byte.
  return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// Rounds up to a multiple, so 641 with alignment 64 gives 704 and 640 stays 640. An alignment of 1
// or less leaves the value as it is.
int AlignUp(int value, int alignment) {
  return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

// Builds both forms of the colour image from the same pixels: tightly packed RGBA, and a YUV image
// with full-size luma followed by half-size interleaved chroma. Expects `rgb` to have three
// channels.
std::shared_ptr<const CameraImages> CameraFromRgb(const Image8& rgb, const SensorConfig& sensors,
                                                  std::int64_t ns) {
  auto images = std::make_shared<CameraImages>();
  const int w = rgb.width, h = rgb.height;
  RgbaImage& rgba = images->rgba;
  rgba.width = w;
  rgba.height = h;
  rgba.timestampNs = ns;
  rgba.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
  YuvImage& yuv = images->yuv;
  yuv.width = w;
  yuv.height = h;
  yuv.timestampNs = ns;
  yuv.yRowStride = AlignUp(w, sensors.rowAlignment);
  yuv.uvRowStride = AlignUp(w / 2 * 2, sensors.rowAlignment);
  yuv.chromaOffset = std::size_t(yuv.yRowStride) * std::size_t(h);
  // Everything starts at 128, the neutral chroma value, so padding bytes and the additional chroma
  // row carry no colour. Luma pixels are all overwritten below.
  yuv.buffer.assign(yuv.chromaOffset + std::size_t(yuv.uvRowStride) * std::size_t(h / 2 + 1), 128);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgb.pixels[rgb.Index(x, y, 0)];
      std::uint8_t* q = &rgba.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 255;
      // Luma rows step by yRowStride, which may exceed the width, while the RGBA rows above have
      // no padding.
      yuv.Y()[std::size_t(y) * std::size_t(yuv.yRowStride) + std::size_t(x)] =
          ToByte(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
    }
  }
  // One chroma pair covers a 2 x 2 block of pixels. With an odd width or height the last column or
  // row belongs to no block and affects luma only.
  for (int r = 0; r < h / 2; ++r) {
    std::uint8_t* vu = yuv.Vu() + std::size_t(r) * std::size_t(yuv.uvRowStride);
    for (int c = 0; c < w / 2; ++c) {
      float sum[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k)
        for (int ch = 0; ch < 3; ++ch)
          sum[ch] += 0.25f * rgb.pixels[rgb.Index(c * 2 + (k & 1), r * 2 + (k >> 1), ch)];
      // V comes before U in each pair, so swapping these two lines would exchange red and blue
      // tints. Pure red (255, 0, 0) gives V = 255.5, clamped to 255, and U = 84.97, rounded to 85.
      vu[c * 2] = ToByte(0.5f * sum[0] - 0.418688f * sum[1] - 0.081312f * sum[2] + 128.0f);
      vu[c * 2 + 1] = ToByte(-0.168736f * sum[0] - 0.331264f * sum[1] + 0.5f * sum[2] + 128.0f);
    }
  }
  return images;
}

// The Kinect's depth noise (standard deviation, metres) at a distance.
float SensorNoise(float z) {
  // Grows with the square of the distance: 0.0025 m at 1 m and 0.007 m at 2 m. The constant keeps
  // it above zero, which LoadTumFrame needs because it divides by it.
  return 0.0015f * z * z + 0.001f;
}

// Fills seq.entries in list order and fails if there would be none, so later code may use
// entries.front() freely. An associations.txt takes precedence, and its pairs are accepted
// whatever the gap between their times.
Result<void> ReadPairs(const std::filesystem::path& folder, TumSequence& seq) {
  // exists() follows links and is false for a dangling one; the symlink test makes that case an
  // error in ReadList instead of a silent switch to rgb.txt and depth.txt.
  if (std::filesystem::exists(folder / "associations.txt") || std::filesystem::is_symlink(folder / "associations.txt")) {
    auto rows = ReadList(folder / "associations.txt", 4);
    if (!rows) return Fail(rows.Error());
    for (const ListRow& row : *rows) {
      auto rgb = RowTime(row, 0), depth = RowTime(row, 2);
      if (!rgb) return Fail(rgb.Error());
      if (!depth) return Fail(depth.Error());
      seq.entries.push_back({*rgb, row.words[1], *depth, row.words[3], row.where});
    }
    if (seq.entries.empty())
      return Fail((folder / "associations.txt").string() + ": no colour and depth image pairs listed");
    return {};
  }
  // Each colour image with the depth image nearest in time, within 20 ms.
  auto rgb = ReadList(folder / "rgb.txt", 2);
  if (!rgb) return Fail(rgb.Error());
  auto depth = ReadList(folder / "depth.txt", 2);
  if (!depth) return Fail(depth.Error());
  std::vector<std::pair<std::int64_t, std::string>> depths;
  for (const ListRow& row : *depth) {
    auto ns = RowTime(row, 0);
    if (!ns) return Fail(ns.Error());
    depths.emplace_back(*ns, row.words[1]);
  }
  for (const ListRow& row : *rgb) {
    auto ns = RowTime(row, 0);
    if (!ns) return Fail(ns.Error());
    TumEntry e{*ns, row.words[1], 0, {}, row.where};
    std::int64_t best = 20'000'000;
    for (const auto& [depthNs, file] : depths)
      if (std::llabs(depthNs - e.rgbNs) <= best) {
        best = std::llabs(depthNs - e.rgbNs);
        e.depthNs = depthNs;
        e.depthFile = file;
      }
    // An empty file name means nothing was near enough, and such a colour image is dropped. A
    // listed name cannot be empty, since it was split at white space.
    if (!e.depthFile.empty()) seq.entries.push_back(e);
  }
  if (seq.entries.empty())
    return Fail((folder / "rgb.txt").string() + " and " + (folder / "depth.txt").string() +
                ": no colour and depth image pairs listed (none within 20 ms of each other)");
  return {};
}

// A parsed row shared by the pose and accelerometer lists; `values` has exactly the number of
// entries asked of ReadTimedList.
struct TimedNumbers {
  std::int64_t ns;
  std::vector<float> values;
  std::string where;
};

// A list of "timestamp n1 .. nCount" rows, by time; none when the file is not there (a folder
// or FIFO in its place is an error, not "none").
Result<std::vector<TimedNumbers>> ReadTimedList(const std::filesystem::path& path, std::size_t count,
                                                const char* what) {
  std::vector<TimedNumbers> list;
  if (!std::filesystem::exists(path)) return list;
  auto rows = ReadList(path, count + 1);
  if (!rows) return Fail(rows.Error());
  for (const ListRow& row : *rows) {
    auto ns = RowTime(row, 0);
    if (!ns) return Fail(ns.Error());
    auto v = RowNumbers(row, count, what);
    if (!v) return Fail(v.Error());
    list.push_back({*ns, std::move(v).Value(), row.where});
  }
  // The lookups by time use binary search and need ascending order. The stable sort keeps rows
  // with equal times in file order.
  std::stable_sort(list.begin(), list.end(), [](const TimedNumbers& a, const TimedNumbers& b) { return a.ns < b.ns; });
  return list;
}

Result<void> ReadGroundTruth(const std::filesystem::path& folder, TumSequence& seq) {
  const std::filesystem::path path = folder / "groundtruth.txt";
  auto rows = ReadTimedList(path, 7, "a pose \"t tx ty tz qx qy qz qw\"");
  if (!rows) return Fail(rows.Error());
  for (const TimedNumbers& row : *rows) {
    const std::vector<float>& n = row.values;
    // The file puts the scalar last (qx qy qz qw), whereas this constructor takes it first, hence
    // n[6] in front.
    const Quat q(n[6], n[3], n[4], n[5]);
    if (!(glm::length(q) > 1e-3f)) return Fail(row.where + ": the rotation's quaternion is zero");
    seq.groundTruth.push_back({row.ns, Vec3(n[0], n[1], n[2]), glm::normalize(q)});
  }
  // An existing file without poses is an error, so an empty groundTruth afterwards means that the
  // file is absent. The fallback to the accelerometer and the "not tracked" mark depend on that.
  if (seq.groundTruth.empty() && std::filesystem::exists(path)) return Fail(path.string() + ": no poses listed");
  return {};
}

Result<void> ReadAccelerometer(const std::filesystem::path& folder, TumSequence& seq) {
  auto rows = ReadTimedList(folder / "accelerometer.txt", 3, "an acceleration \"t ax ay az\"");
  if (!rows) return Fail(rows.Error());
  for (const TimedNumbers& row : *rows) {
    const Vec3 a(row.values[0], row.values[1], row.values[2]);
    if (glm::length(a) > 1.0f) seq.accelerometer.push_back({row.ns, a});  // zero: no reading
  }
  return {};
}

}  // namespace

// The order of the steps matters: the pairs come first because the path check and the image size
// need entries, and the accelerometer is read only once ground truth is known to be absent. An
// empty `camera` leaves the choice to the folder.
Result<TumSequence> ReadTumSequence(const std::string& folderText, const std::string& camera) {
  const std::filesystem::path folder(folderText);
  TumSequence seq;
  seq.folder = folderText;
  seq.name = std::filesystem::absolute(folder).lexically_normal().filename().string();
  if (seq.name.empty()) seq.name = std::filesystem::absolute(folder).parent_path().filename().string();
  if (!std::filesystem::is_directory(folder)) return Fail(folderText + ": not a folder");
  if (auto r = ReadPairs(folder, seq); !r) return Fail(r.Error());
  // Checked before any image is opened, for both files of every pair, so one bad row stops the
  // import at the start.
  for (const TumEntry& e : seq.entries)
    if (!Within(folder, e.rgbFile) || !Within(folder, e.depthFile))
      return Fail(e.where + ": image lists may only name files inside the folder, got \"" +
                  e.rgbFile + "\", \"" + e.depthFile + "\"");
  if (auto r = ReadGroundTruth(folder, seq); !r) return Fail(r.Error());
  if (seq.groundTruth.empty())
    if (auto r = ReadAccelerometer(folder, seq); !r) return Fail(r.Error());
  auto chosen = ChooseTumCamera(folderText, camera);
  if (!chosen) return Fail(chosen.Error());
  seq.camera = std::move(chosen).Value();
  // Every frame's images have the size of frame 0's colour image.
  auto first = ReadPng8((folder / seq.entries.front().rgbFile).string(), 3);
  if (!first) return Fail(first.Error() + " (named by " + seq.entries.front().where + ")");
  seq.imageSize = {first->width, first->height};
  // At least 2 pixels each way leaves room for one 2 x 2 chroma block.
  if (seq.imageSize.x < 2 || seq.imageSize.y < 2 || seq.imageSize.x > 8192 || seq.imageSize.y > 8192)
    return Fail((folder / seq.entries.front().rgbFile).string() + ": an image of " +
                std::to_string(seq.imageSize.x) + " x " + std::to_string(seq.imageSize.y) + " cannot be imported");
  return seq;
}

// Must be given the sequence whose frames will use the result, and a `depthSize` that is positive
// in both directions because it is divided by.
SensorConfig TumSensorConfig(const TumSequence& seq, Vec2i depthSize) {
  SensorConfig s;
  const Vec2i size = seq.imageSize;
  s.cameraSize = size;
  s.depthSize = depthSize;
  // Texture intrinsics whose camera-image intrinsics (view_geometry.hpp) are the sequence's K:
  // image focal = texture focal * Wd / (Wd - 1), image centre + 0.5 = (texture centre * Wd / W
  // + 0.5) * W / (Wd - 1).
  const Vec2 wd(depthSize), w(size), span = glm::max(wd - 1.0f, Vec2(1.0f));
  const Vec2 focal(seq.camera.fx, seq.camera.fy), centre(seq.camera.cx, seq.camera.cy);
  // With fx = 525 and a depth width of 160 this gives 525 * 159 / 160 = 521.72. For centre 319.5
  // and image width 640 the next line gives (320 * 159 / 640 - 0.5) * 640 / 160 = 316; putting 316
  // into the formula above returns 319.5.
  s.focalLength = focal * span / wd;
  s.principalPoint = ((centre + 0.5f) * span / w - 0.5f) * w / wd;
  s.rawRate = 30.0f;
  s.rawMinRange = 0.4f;
  s.rawMaxRange = 5.0f;
  s.depthMinRange = 0.4f;
  s.depthMaxRange = 8.0f;
  s.seed = 0;
  return s;
}

// Records what a reader of the dataset cannot recover from the frames: where the intrinsics came
// from, the distortion that was not applied, and whether the poses were measured.
DatasetHeader TumDatasetHeader(const TumSequence& seq, const SensorConfig& sensors) {
  DatasetHeader h;
  h.world = "tum:" + seq.name;
  h.source = "imported";
  h.sensors = sensors;
  h.attribution =
      "TUM RGB-D benchmark, J. Sturm, N. Engelhard, F. Endres, W. Burgard, D. Cremers, \"A "
      "Benchmark for the Evaluation of RGB-D SLAM Systems\", Proc. IEEE/RSJ IROS 2012; sequence " +
      seq.name + ", CC BY 4.0 (https://creativecommons.org/licenses/by/4.0/). Changed: depth "
      "resampled, confidence derived, video re-encoded.";
  h.intrinsicsSource = DescribeTumCamera(seq.camera);
  h.distortion = seq.camera.distortion;
  h.posesTracked = !seq.groundTruth.empty();
  return h;
}

// Gives a rotation that makes the supplied up direction vertical, at the origin. Heading is not
// observable from up alone, so the optical axis's horizontal direction is taken as world +Z.
// `upInSensor` must not be zero.
Pose LevelPose(const Vec3& upInSensor) {
  // The world's axes in sensor coordinates: up as given, forward the optical axis made
  // horizontal (the image's downward axis where the camera looks straight up or down).
  const Vec3 up = glm::normalize(upInSensor);
  // Removes the part of the optical axis that lies along up. For a camera pitched 30 degrees down,
  // up is (0, 0.866, -0.5) and forward becomes (0, 0.433, 0.75), or (0, 0.5, 0.866) once
  // normalised.
  Vec3 forward = Vec3(0, 0, 1) - up * up.z;
  // Here up is nearly parallel to the optical axis and the remainder is too short to normalise, so
  // the same projection is done with the downward axis (0, -1, 0).
  if (glm::length(forward) < 1e-3f) forward = Vec3(0, -1, 0) - up * -up.y;
  forward = glm::normalize(forward);
  // This operand order suits the left-handed frame: up (0, 1, 0) and forward (0, 0, 1) give right
  // (1, 0, 0), so a level camera gets the identity rotation.
  const Vec3 right = glm::cross(up, forward);
  // Rows are the world axes, so the matrix takes sensor vectors to world vectors.
  const glm::mat3 sensorToWorld = glm::transpose(glm::mat3(right, up, forward));
  return {Vec3(0.0f), glm::normalize(glm::quat_cast(sensorToWorld))};
}

namespace {

// Gravity's opposite in the sensor frame at a time: the accelerometer's mean over 0.2 s, with its
// axes (x left, y up, z forward as the Kinect mounts it) turned to the sensor's.
std::optional<Vec3> MeasuredUp(const TumSequence& seq, std::int64_t ns) {
  const auto& a = seq.accelerometer;
  if (a.empty()) return std::nullopt;
  auto from = std::lower_bound(a.begin(), a.end(), ns - 100'000'000,
                               [](const TumAccelerometerSample& s, std::int64_t t) { return s.ns < t; });
  Vec3 sum(0.0f);
  // The window runs 100 ms either way, ends included. Each sample is normalised first, so a jolt
  // with a large magnitude weighs no more than a calm reading.
  for (auto it = from; it != a.end() && it->ns <= ns + 100'000'000; ++it) sum += glm::normalize(it->acceleration);
  if (glm::length(sum) < 1e-3f) {  // no sample near: the nearest one
    // If all samples are older than the window, `from` is the end and must not be dereferenced, so
    // the last sample is used.
    const auto nearest = from == a.end() ? a.end() - 1 : from;
    sum = nearest->acceleration;
  }
  // Kinect (x, y, z) -> optical (-x, -y, z) -> sensor (x right, y up): (-x, y, z).
  return glm::normalize(Vec3(-sum.x, sum.y, sum.z));
}

}  // namespace

// Gives the sensor pose in the engine's frame for any time. Without ground truth it comes from the
// accelerometer, or is upright if there is none; with ground truth, times outside the recorded
// span get the first or last pose, not an extrapolated one.
Pose TumPoseAt(const TumSequence& seq, std::int64_t ns) {
  const auto& gt = seq.groundTruth;
  if (gt.empty()) return LevelPose(MeasuredUp(seq, ns).value_or(Vec3(0, 1, 0)));
  auto after = std::lower_bound(gt.begin(), gt.end(), ns,
                                [](const TumPoseSample& s, std::int64_t t) { return s.ns < t; });
  if (after == gt.begin()) return TumPoseToEngine(after->position, after->rotation);
  if (after == gt.end()) return TumPoseToEngine(gt.back().position, gt.back().rotation);
  const TumPoseSample& a = *(after - 1);
  const TumPoseSample& b = *after;
  // The times are subtracted as integers, since Unix nanoseconds near 1.3e18 are beyond what a
  // double holds exactly. A time halfway between the samples gives t = 0.5, and an exact match
  // with b gives 1.
  const float t = float(double(ns - a.ns) / double(std::max<std::int64_t>(1, b.ns - a.ns)));
  // Interpolation happens in TUM's frame and the result is converted once. slerp takes the shorter
  // way round, so neighbouring samples with opposite quaternion signs do not cause a spin.
  return TumPoseToEngine(glm::mix(a.position, b.position, t), glm::slerp(a.rotation, b.rotation, t));
}

// Builds one complete frame from its two PNG files. `sensors` must come from TumSensorConfig for
// this sequence, and `clockOriginNs` is the dataset time given to the first listed colour image.
Result<DatasetFrame> LoadTumFrame(const TumSequence& seq, std::size_t i, const SensorConfig& sensors,
                                  std::int64_t clockOriginNs) {
  if (i >= seq.entries.size()) return Fail(seq.folder + ": no frame " + std::to_string(i));
  const TumEntry& e = seq.entries[i];
  const std::filesystem::path folder(seq.folder);
  const std::string rgbPath = (folder / e.rgbFile).string(), depthPath = (folder / e.depthFile).string();
  auto rgb = ReadPng8(rgbPath, 3);
  if (!rgb) return Fail(rgb.Error() + " (named by " + e.where + ")");
  auto measured = ReadPng16(depthPath);
  if (!measured) return Fail(measured.Error() + " (named by " + e.where + ")");
  const int W = seq.imageSize.x, H = seq.imageSize.y;
  // Both images must match frame 0, because the colour planes and the depth lookups below share
  // one image size and one set of intrinsics.
  for (const auto& [path, size] : {std::pair{rgbPath, Vec2i(rgb->width, rgb->height)},
                                   std::pair{depthPath, Vec2i(measured->width, measured->height)}})
    if (size != seq.imageSize)
      return Fail(path + ": frame " + std::to_string(i) + " (" + e.where + ") is " + std::to_string(size.x) +
                  " x " + std::to_string(size.y) + ", not " + std::to_string(W) + " x " + std::to_string(H) +
                  " as frame 0's colour image");

  const std::int64_t t0 = seq.entries.front().rgbNs;
  DatasetFrame f;
  f.index = i;
  f.timestampNs = clockOriginNs + (e.rgbNs - t0);
  f.tracking = TrackingState::Tracking;
  f.orientation = ScreenOrientation::LandscapeLeft;  // the sensor upright: camera = sensor
  f.screenSize = seq.imageSize;
  f.sensorPose = TumPoseAt(seq, e.rgbNs);
  f.cameraPose = f.sensorPose;
  // Derives the depth and texture intrinsics from the shared config, so a depth pixel's ray points
  // the same way as the colour pixel it is looked up at.
  const TextureSpace space({sensors.focalLength, sensors.principalPoint, sensors.cameraSize},
                           sensors.depthSize);
  f.textureIntrinsics = space.Texture();
  f.camera = CameraFromRgb(*rgb, sensors, f.timestampNs);

  // Each depth pixel's ray in the measured image, and the measurements under the pixel.
  const CameraIntrinsics depthIntr = space.Depth();
  const int wd = sensors.depthSize.x, hd = sensors.depthSize.y;
  const Vec2 footprint = Vec2(seq.imageSize) / Vec2(float(wd), float(hd));
  auto raw = std::make_shared<RawDepthImages>();
  raw->depth.width = raw->confidence.width = wd;
  raw->depth.height = raw->confidence.height = hd;
  // The raw images keep the time the depth was measured, whereas the smoothed depth below carries
  // the colour image's time.
  raw->depth.timestampNs = raw->confidence.timestampNs = clockOriginNs + (e.depthNs - t0);
  raw->depth.millimetres.assign(std::size_t(wd) * std::size_t(hd), 0);
  raw->confidence.values.assign(std::size_t(wd) * std::size_t(hd), 0);
  auto depth = std::make_shared<DepthImage16>();
  depth->width = wd;
  depth->height = hd;
  depth->timestampNs = f.timestampNs;
  depth->millimetres.assign(std::size_t(wd) * std::size_t(hd), 0);
  // Half the image area covered by one depth pixel. With 640 image columns and 160 depth columns
  // the footprint is 4, so rx is 2 and the window is 5 wide; at equal sizes it shrinks to the
  // single pixel.
  const int rx = std::max(0, int(footprint.x / 2.0f)), ry = std::max(0, int(footprint.y / 2.0f));
  std::vector<float> samples;
  for (int y = 0; y < hd; ++y) {
    for (int x = 0; x < wd; ++x) {
      const Vec3 ray = ImagePixelRay(depthIntr, Vec2(float(x), float(y)));
      // The ray has y up while image rows count downwards, hence the minus for v. Pixel centres
      // are whole numbers, so rounding gives the nearest measured pixel.
      const float u = seq.camera.cx + seq.camera.fx * ray.x, v = seq.camera.cy - seq.camera.fy * ray.y;
      const int cu = int(std::lround(u)), cv = int(std::lround(v));
      const std::size_t i2 = std::size_t(y) * std::size_t(wd) + std::size_t(x);
      samples.clear();
      int looked = 0;
      for (int dv = -ry; dv <= ry; ++dv)
        for (int du = -rx; du <= rx; ++du) {
          const int pu = cu + du, pv = cv + dv;
          if (pu < 0 || pv < 0 || pu >= W || pv >= H) continue;
          // Counts only pixels inside the image, so that depth pixels at the border do not lose
          // confidence for the part of the window beyond it.
          ++looked;
          if (const std::uint16_t m = measured->At(pu, pv)) samples.push_back(float(m) * kMetresPerUnit);
        }
      if (samples.empty()) continue;
      // Finds the middle value without a full sort; for an even count it is the upper of the two
      // middle ones. A median keeps to one side of a depth edge where a mean would invent a
      // surface in between.
      std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(samples.size() / 2), samples.end());
      const float median = samples[samples.size() / 2];
      depth->millimetres[i2] = std::uint16_t(std::min(65535.0f, std::round(median * 1000.0f)));
      const std::uint16_t centre =
          cu >= 0 && cv >= 0 && cu < W && cv < H ? measured->At(cu, cv) : std::uint16_t(0);
      // The smoothed depth is already stored, so it can cover this pixel from its neighbours while
      // the raw depth and confidence stay zero.
      if (centre == 0) continue;  // a hole as measured
      const float z = float(centre) * kMetresPerUnit;
      raw->depth.millimetres[i2] = std::uint16_t(std::min(65535.0f, std::round(z * 1000.0f)));
      // Falls as the centre departs from the median, measured in units of twice the sensor noise.
      // At z = 2 m that unit is 0.014 m, so a median of 2.014 m gives exp(-0.5) = 0.607.
      const float agreement = std::exp(-0.5f * std::pow((z - median) / (2.0f * SensorNoise(z)), 2.0f));
      const float coverage = float(samples.size()) / float(std::max(1, looked));
      // With 20 of 25 pixels measured and an agreement of 0.607 the result is 255 * 0.8 * 0.607,
      // or 124. The lower bound of 1 keeps zero for pixels that have no raw depth.
      raw->confidence.values[i2] = std::uint8_t(std::clamp(std::lround(255.0f * coverage * agreement), 1L, 255L));
    }
  }
  // Small holes of the smoothed depth take their neighbours' mean, a ring at a time.
  for (int pass = 0; pass < 3; ++pass) {
    // Writing to a copy keeps values filled in this pass from feeding others in the same pass, so
    // filling does not depend on scan order and moves inwards by at most one pixel per pass, three
    // in total.
    std::vector<std::uint16_t> next = depth->millimetres;
    for (int y = 0; y < hd; ++y)
      for (int x = 0; x < wd; ++x) {
        if (depth->At(x, y)) continue;
        int n = 0;
        float sum = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int qx = x + dx, qy = y + dy;
            if (qx < 0 || qy < 0 || qx >= wd || qy >= hd) continue;
            if (const std::uint16_t m = depth->At(qx, qy)) sum += m, ++n;
          }
        // At least three measured neighbours are required, so isolated pixels do not spread.
        // Neighbours of 2000, 2010 and 2030 mm give 2013.
        if (n >= 3) next[std::size_t(y) * std::size_t(wd) + std::size_t(x)] = std::uint16_t(std::lround(sum / float(n)));
      }
    depth->millimetres = std::move(next);
  }
  f.depth = std::move(depth);
  f.hasRaw = true;
  f.rawIsNew = true;
  f.rawIndex = std::uint32_t(i);
  f.rawTimestampNs = raw->depth.timestampNs;
  // Taken at the depth image's own time, which can differ from the colour image's, so a moving
  // camera gets a different pose here than in sensorPose.
  f.rawSensorPose = TumPoseAt(seq, e.depthNs);
  f.raw = std::move(raw);
  return f;
}

// Returns the number of frames written. Problems with the lists, the camera or the first image
// show up before the output is opened; a failure while loading or appending a frame calls Abort on
// the writer before the error is returned.
Result<std::int64_t> ImportTum(const std::string& folder, const std::string& outPath,
                               const TumImportOptions& options) {
  auto seq = ReadTumSequence(folder, options.camera);
  if (!seq) return Fail(seq.Error());
  // Both callbacks are optional. The second argument marks a warning: for the camera it is set
  // when the intrinsics are a guess, and for missing ground truth it is always set.
  if (options.report) {
    options.report("Camera intrinsics: " + DescribeTumCamera(seq->camera), seq->camera.warn);
    if (seq->groundTruth.empty())
      options.report(std::string("no groundtruth.txt in ") + folder + ": the camera is held level at the origin (" +
                         (seq->accelerometer.empty() ? "upright, no accelerometer.txt" : "tilted as accelerometer.txt says") +
                         "); the dataset's poses are marked as not tracked",
                     true);
  }
  const SensorConfig sensors = TumSensorConfig(*seq, options.depthSize);
  auto writer = DatasetWriter::Open(outPath, TumDatasetHeader(*seq, sensors));
  if (!writer) return Fail(writer.Error());
  const std::int64_t total = std::int64_t(seq->entries.size());
  for (std::size_t i = 0; i < seq->entries.size(); ++i) {
    // The first colour image lands at one second on the dataset clock. A depth image taken 15 ms
    // before it then gets 985,000,000 ns instead of a negative time.
    auto frame = LoadTumFrame(*seq, i, sensors, 1'000'000'000);
    if (!frame) {
      (*writer)->Abort();
      return Fail(frame.Error());
    }
    if (auto r = (*writer)->Append(std::move(frame).Value()); !r) {
      (*writer)->Abort();
      return Fail(r.Error());
    }
    if (options.progress) options.progress(std::int64_t(i) + 1, total);
  }
  if (auto r = (*writer)->Finish(); !r) return Fail(r.Error());
  return total;
}

}  // namespace kelvaron::vimbra
