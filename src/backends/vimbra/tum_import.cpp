/*
 * Turns a recording folder into a dataset file. The lists and poses are parsed into a sequence
 * first; then each frame is loaded, its depth resampled, and the result appended in list order.
 * One SensorConfig serves both the header and the frames, since the depth rays are derived from
 * it. Ground truth stays in the recording's frame until a pose is asked for, and times stay
 * integer nanoseconds throughout.
 */
#include "backends/vimbra/tum_import.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <sstream>

#include "backends/vimbra/dataset_writer.hpp"
#include "backends/vimbra/tum_frame.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "core/image.hpp"

namespace kelvaron::vimbra {
namespace {

constexpr float kMetresPerUnit = 1.0f / 5000.0f;  // TUM depth PNGs: 5000 per metre

// "1305031236.993680" to nanoseconds, without the rounding a double would bring.
bool ParseTime(const std::string& text, std::int64_t& ns) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (whole.empty() || whole.size() > 12 || fraction.size() > 9) return false;
  // Signs, spaces and exponents are refused here, so the conversions below see digits only.
  for (char c : whole + fraction)
    if (c < '0' || c > '9') return false;
  // Padding on the right turns the fraction into nanoseconds: "993680" becomes "993680000".
  fraction.resize(9, '0');
  ns = std::stoll(whole) * 1'000'000'000LL + std::stoll(fraction);
  return true;
}

// Lines of a TUM list without comments, split into words.
Result<std::vector<std::vector<std::string>>> ReadList(const std::filesystem::path& path,
                                                       std::size_t words) {
  std::ifstream in(path);
  if (!in) return Fail(path.string() + ": cannot read");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  // The counter includes comments and blank lines, so an error message gives the line as an editor
  // shows it.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream split(line);
    std::vector<std::string> row;
    // A carriage return counts as white space, so lists with Windows line endings split the same
    // way.
    for (std::string w; split >> w;) row.push_back(w);
    if (row.empty()) continue;
    // Callers index up to words - 1 without checking again; extra fields are let through.
    if (row.size() < words)
      return Fail(path.string() + ":" + std::to_string(number) + ": expected " +
                  std::to_string(words) + " fields, got " + std::to_string(row.size()));
    rows.push_back(std::move(row));
  }
  return rows;
}

bool Within(const std::filesystem::path& folder, const std::string& relative) {
  // Lists name files inside the folder; nothing else is read.
  const std::filesystem::path p(relative);
  if (p.is_absolute()) return false;
  // Any ".." is refused, even in "a/../b.png", which would stay inside the folder.
  for (const auto& part : p)
    if (part == "..") return false;
  (void)folder;
  return true;
}

std::uint8_t ToByte(float v) {
  // Adding a half makes the truncating cast round to nearest. The clamp comes before the cast
  // because converting an out-of-range float to a byte is undefined.
  return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

int AlignUp(int value, int alignment) {
  // Rounds up to a multiple: 650 at alignment 64 gives 704, and 640 stays. Alignments of 0 and 1
  // skip the division.
  return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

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
  // A chroma row holds w / 2 pairs of bytes, so an odd last column has no chroma of its own.
  yuv.uvRowStride = AlignUp(w / 2 * 2, sensors.rowAlignment);
  yuv.chromaOffset = std::size_t(yuv.yRowStride) * std::size_t(h);
  // Bytes that no loop below writes, such as row padding and the extra chroma row, stay at 128,
  // which is neutral chroma.
  yuv.buffer.assign(yuv.chromaOffset + std::size_t(yuv.uvRowStride) * std::size_t(h / 2 + 1), 128);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgb.pixels[rgb.Index(x, y, 0)];
      std::uint8_t* q = &rgba.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 255;
      yuv.Y()[std::size_t(y) * std::size_t(yuv.yRowStride) + std::size_t(x)] =
          ToByte(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
    }
  }
  for (int r = 0; r < h / 2; ++r) {
    std::uint8_t* vu = yuv.Vu() + std::size_t(r) * std::size_t(yuv.uvRowStride);
    for (int c = 0; c < w / 2; ++c) {
      float sum[3] = {0, 0, 0};
      // The two bits of k walk a 2 x 2 block: the low bit picks the column, the high bit the row.
      for (int k = 0; k < 4; ++k)
        for (int ch = 0; ch < 3; ++ch)
          sum[ch] += 0.25f * rgb.pixels[rgb.Index(c * 2 + (k & 1), r * 2 + (k >> 1), ch)];
      // V comes before U in each pair. The three weights of each sum to zero, so grey gives 128 in
      // both, and pure red gives a V of 255.5 that ToByte clamps to 255.
      vu[c * 2] = ToByte(0.5f * sum[0] - 0.418688f * sum[1] - 0.081312f * sum[2] + 128.0f);
      vu[c * 2 + 1] = ToByte(-0.168736f * sum[0] - 0.331264f * sum[1] + 0.5f * sum[2] + 128.0f);
    }
  }
  return images;
}

// The Kinect's depth noise (standard deviation, metres) at a distance.
float SensorNoise(float z) {
  // About 7 mm at 2 m and 25 mm at 4 m.
  return 0.0015f * z * z + 0.001f;
}

}  // namespace

Result<TumSequence> ReadTumSequence(const std::string& folderText) {
  const std::filesystem::path folder(folderText);
  TumSequence seq;
  seq.folder = folderText;
  seq.name = std::filesystem::absolute(folder).lexically_normal().filename().string();
  // A trailing slash or "." leaves an empty last component, in which case the parent's name is the
  // folder's.
  if (seq.name.empty()) seq.name = std::filesystem::absolute(folder).parent_path().filename().string();
  if (!std::filesystem::is_directory(folder)) return Fail(folderText + ": not a folder");

  // A ready-made pairing takes precedence over matching by time. Its fields are colour time,
  // colour file, depth time, depth file.
  if (std::filesystem::exists(folder / "associations.txt")) {
    auto rows = ReadList(folder / "associations.txt", 4);
    if (!rows) return Fail(rows.Error());
    for (const auto& row : *rows) {
      TumEntry e;
      if (!ParseTime(row[0], e.rgbNs) || !ParseTime(row[2], e.depthNs))
        return Fail((folder / "associations.txt").string() + ": bad timestamp in \"" + row[0] + " " + row[2] + "\"");
      e.rgbFile = row[1];
      e.depthFile = row[3];
      seq.entries.push_back(e);
    }
  } else {
    // Each colour image with the depth image nearest in time, within 20 ms.
    auto rgb = ReadList(folder / "rgb.txt", 2);
    if (!rgb) return Fail(rgb.Error());
    auto depth = ReadList(folder / "depth.txt", 2);
    if (!depth) return Fail(depth.Error());
    std::vector<std::pair<std::int64_t, std::string>> depths;
    for (const auto& row : *depth) {
      std::int64_t ns;
      if (!ParseTime(row[0], ns)) return Fail((folder / "depth.txt").string() + ": bad timestamp \"" + row[0] + "\"");
      depths.emplace_back(ns, row[1]);
    }
    for (const auto& row : *rgb) {
      TumEntry e;
      if (!ParseTime(row[0], e.rgbNs)) return Fail((folder / "rgb.txt").string() + ": bad timestamp \"" + row[0] + "\"");
      e.rgbFile = row[1];
      // Starting at the limit with a <= test still accepts a depth image exactly 20 ms away, and
      // lets the later of two equally near ones win. One depth image may serve several colour
      // images.
      std::int64_t best = 20'000'000;
      for (const auto& [ns, file] : depths)
        if (std::llabs(ns - e.rgbNs) <= best) {
          best = std::llabs(ns - e.rgbNs);
          e.depthNs = ns;
          e.depthFile = file;
        }
      // A colour image without a close enough depth image is left out and is no error.
      if (!e.depthFile.empty()) seq.entries.push_back(e);
    }
  }
  // Covers the entries of both branches, before an image is opened.
  for (const TumEntry& e : seq.entries)
    if (!Within(folder, e.rgbFile) || !Within(folder, e.depthFile))
      return Fail(folderText + ": image lists may only name files inside the folder, got \"" +
                  e.rgbFile + "\", \"" + e.depthFile + "\"");
  if (seq.entries.empty()) return Fail(folderText + ": no colour and depth image pairs listed");

  if (std::filesystem::exists(folder / "groundtruth.txt")) {
    auto rows = ReadList(folder / "groundtruth.txt", 8);
    if (!rows) return Fail(rows.Error());
    for (const auto& row : *rows) {
      TumPoseSample s;
      if (!ParseTime(row[0], s.ns)) return Fail((folder / "groundtruth.txt").string() + ": bad timestamp \"" + row[0] + "\"");
      // stof throws on text that is no number or is out of range; catching it here turns that into
      // an ordinary failure.
      try {
        s.position = {std::stof(row[1]), std::stof(row[2]), std::stof(row[3])};
        // The file has the quaternion as qx qy qz qw in fields 4 to 7, and Quat takes the scalar
        // first, hence field 7 in front.
        s.rotation = glm::normalize(Quat(std::stof(row[7]), std::stof(row[4]), std::stof(row[5]), std::stof(row[6])));
      } catch (const std::exception&) {
        return Fail((folder / "groundtruth.txt").string() + ": bad pose at time " + row[0]);
      }
      seq.groundTruth.push_back(s);
    }
    // TumPoseAt does a binary search by time, so the samples must be in order.
    std::sort(seq.groundTruth.begin(), seq.groundTruth.end(),
              [](const TumPoseSample& a, const TumPoseSample& b) { return a.ns < b.ns; });
  }

  // The calibrated cameras of the benchmark, by the sequence's name.
  const std::string where = std::filesystem::absolute(folder).string();
  // Searches the whole absolute path, so a parent folder named "fr1" also counts. The first match
  // below wins, and with none the intrinsics keep their defaults.
  auto named = [&](const char* a, const char* b) {
    return where.find(a) != std::string::npos || where.find(b) != std::string::npos;
  };
  if (named("freiburg1", "fr1")) seq.fx = 517.3f, seq.fy = 516.5f, seq.cx = 318.6f, seq.cy = 255.3f, seq.calibrated = true;
  else if (named("freiburg2", "fr2")) seq.fx = 520.9f, seq.fy = 521.0f, seq.cx = 325.1f, seq.cy = 249.7f, seq.calibrated = true;
  else if (named("freiburg3", "fr3")) seq.fx = 535.4f, seq.fy = 539.2f, seq.cx = 320.1f, seq.cy = 247.6f, seq.calibrated = true;
  return seq;
}

SensorConfig TumSensorConfig(const TumSequence& seq, Vec2i depthSize) {
  SensorConfig s;
  const Vec2i size(640, 480);
  s.cameraSize = size;
  s.depthSize = depthSize;
  // Texture intrinsics whose camera-image intrinsics (view_geometry.hpp) are the sequence's K:
  // image focal = texture focal * Wd / (Wd - 1), image centre + 0.5 = (texture centre * Wd / W
  // + 0.5) * W / (Wd - 1).
  const Vec2 wd(depthSize), w(size), span = glm::max(wd - 1.0f, Vec2(1.0f));
  const Vec2 focal(seq.fx, seq.fy), centre(seq.cx, seq.cy);
  s.focalLength = focal * span / wd;
  // For a depth width of 160, fx = 517.3 becomes 517.3 * 159 / 160 = 514.07, and cx = 318.6
  // becomes (319.1 * 159 / 640 - 0.5) * 4 = 315.11.
  s.principalPoint = ((centre + 0.5f) * span / w - 0.5f) * w / wd;
  s.rawRate = 30.0f;
  s.rawMinRange = 0.4f;
  s.rawMaxRange = 5.0f;
  s.depthMinRange = 0.4f;
  s.depthMaxRange = 8.0f;
  s.seed = 0;
  return s;
}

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
  return h;
}

Pose TumPoseAt(const TumSequence& seq, std::int64_t ns) {
  const auto& gt = seq.groundTruth;
  // Without ground truth every frame gets the same pose. TUM's identity looks along its +z, so in
  // the engine this camera looks straight up.
  if (gt.empty()) return TumPoseToEngine(Vec3(0.0f), Quat(1, 0, 0, 0));
  auto after = std::lower_bound(gt.begin(), gt.end(), ns,
                                [](const TumPoseSample& s, std::int64_t t) { return s.ns < t; });
  // Times before the first sample or after the last take that end's pose; nothing is extrapolated.
  if (after == gt.begin()) return TumPoseToEngine(after->position, after->rotation);
  if (after == gt.end()) return TumPoseToEngine(gt.back().position, gt.back().rotation);
  const TumPoseSample& a = *(after - 1);
  const TumPoseSample& b = *after;
  // The search leaves a.ns < ns <= b.ns, so t lies in 0..1; 2.5 ms into a 10 ms gap gives 0.25.
  // The subtraction is done in integers because a double near 1.3e18 resolves only 256 ns.
  const float t = float(double(ns - a.ns) / double(std::max<std::int64_t>(1, b.ns - a.ns)));
  return TumPoseToEngine(glm::mix(a.position, b.position, t), glm::slerp(a.rotation, b.rotation, t));
}

Result<DatasetFrame> LoadTumFrame(const TumSequence& seq, std::size_t i, const SensorConfig& sensors,
                                  std::int64_t clockOriginNs) {
  if (i >= seq.entries.size()) return Fail(seq.folder + ": no frame " + std::to_string(i));
  const TumEntry& e = seq.entries[i];
  const std::filesystem::path folder(seq.folder);
  auto rgb = ReadPng8((folder / e.rgbFile).string(), 3);
  if (!rgb) return Fail(rgb.Error());
  auto measured = ReadPng16((folder / e.depthFile).string());
  if (!measured) return Fail(measured.Error());
  // The sampling below and the sequence intrinsics assume this size, so other sizes cannot go on.
  if (rgb->width != 640 || rgb->height != 480 || measured->width != 640 || measured->height != 480)
    return Fail(seq.folder + ": frame " + std::to_string(i) + " is not 640 x 480 colour and depth");

  // Times count from the first colour image, so entry 0 lands on clockOriginNs; its raw depth can
  // be a few milliseconds earlier.
  const std::int64_t t0 = seq.entries.front().rgbNs;
  DatasetFrame f;
  f.index = i;
  f.timestampNs = clockOriginNs + (e.rgbNs - t0);
  f.tracking = TrackingState::Tracking;
  f.orientation = ScreenOrientation::LandscapeLeft;  // the sensor upright: camera = sensor
  f.screenSize = Vec2i(640, 480);
  f.sensorPose = TumPoseAt(seq, e.rgbNs);
  f.cameraPose = f.sensorPose;
  const TextureSpace space({sensors.focalLength, sensors.principalPoint, sensors.cameraSize},
                           sensors.depthSize);
  f.textureIntrinsics = space.Texture();
  f.camera = CameraFromRgb(*rgb, sensors, f.timestampNs);

  // Each depth pixel's ray in the measured image, and the measurements under the pixel.
  const CameraIntrinsics depthIntr = space.Depth();
  const int wd = sensors.depthSize.x, hd = sensors.depthSize.y;
  const Vec2 footprint = Vec2(640.0f, 480.0f) / Vec2(float(wd), float(hd));
  auto raw = std::make_shared<RawDepthImages>();
  raw->depth.width = raw->confidence.width = wd;
  raw->depth.height = raw->confidence.height = hd;
  raw->depth.timestampNs = raw->confidence.timestampNs = clockOriginNs + (e.depthNs - t0);
  raw->depth.millimetres.assign(std::size_t(wd) * std::size_t(hd), 0);
  raw->confidence.values.assign(std::size_t(wd) * std::size_t(hd), 0);
  auto depth = std::make_shared<DepthImage16>();
  depth->width = wd;
  depth->height = hd;
  depth->timestampNs = f.timestampNs;
  depth->millimetres.assign(std::size_t(wd) * std::size_t(hd), 0);
  // At 160 x 120 the footprint is 4 pixels and the window 5 x 5; at 640 x 480 the radius is 0 and
  // a single pixel is read.
  const int rx = std::max(0, int(footprint.x / 2.0f)), ry = std::max(0, int(footprint.y / 2.0f));
  std::vector<float> samples;
  for (int y = 0; y < hd; ++y) {
    for (int x = 0; x < wd; ++x) {
      const Vec3 ray = ImagePixelRay(depthIntr, Vec2(float(x), float(y)));
      // Projects the ray with its z taken as 1. The ray's y points up while image rows count down,
      // hence the minus.
      const float u = seq.cx + seq.fx * ray.x, v = seq.cy - seq.fy * ray.y;
      const int cu = int(std::lround(u)), cv = int(std::lround(v));
      const std::size_t i2 = std::size_t(y) * std::size_t(wd) + std::size_t(x);
      samples.clear();
      int looked = 0;
      for (int dv = -ry; dv <= ry; ++dv)
        for (int du = -rx; du <= rx; ++du) {
          const int pu = cu + du, pv = cv + dv;
          // Pixels outside the image are not counted as looked at, so coverage does not drop at
          // the borders.
          if (pu < 0 || pv < 0 || pu >= 640 || pv >= 480) continue;
          ++looked;
          // A stored 0 means no measurement and must stay out of the median.
          if (const std::uint16_t m = measured->At(pu, pv)) samples.push_back(float(m) * kMetresPerUnit);
        }
      if (samples.empty()) continue;
      // The median keeps to one surface at a silhouette: 1, 1 and 3 m give 1 m, where the mean
      // would give 1.67 m, a depth on neither. An even count takes the upper middle value.
      std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(samples.size() / 2), samples.end());
      const float median = samples[samples.size() / 2];
      depth->millimetres[i2] = std::uint16_t(std::min(65535.0f, std::round(median * 1000.0f)));
      const std::uint16_t centre =
          cu >= 0 && cv >= 0 && cu < 640 && cv < 480 ? measured->At(cu, cv) : std::uint16_t(0);
      // The smoothed depth is already written, so it bridges the hole, while raw depth and
      // confidence stay 0.
      if (centre == 0) continue;  // a hole as measured
      const float z = float(centre) * kMetresPerUnit;
      raw->depth.millimetres[i2] = std::uint16_t(std::min(65535.0f, std::round(z * 1000.0f)));
      // Twice the sensor noise is the tolerance: at 2 m it is 14 mm, and a centre that far from
      // the median scores 0.61. With 20 of 25 pixels measured, the confidence is 255 * 0.8 * 0.61,
      // about 124.
      const float agreement = std::exp(-0.5f * std::pow((z - median) / (2.0f * SensorNoise(z)), 2.0f));
      const float coverage = float(samples.size()) / float(std::max(1, looked));
      // The floor of 1 keeps a measured pixel apart from a hole, which has confidence 0.
      raw->confidence.values[i2] = std::uint8_t(std::clamp(std::lround(255.0f * coverage * agreement), 1L, 255L));
    }
  }
  // Small holes of the smoothed depth take their neighbours' mean, a ring at a time.
  for (int pass = 0; pass < 3; ++pass) {
    // Reads come from the previous pass and writes go to the copy, so a fill does not spread
    // further along the scan direction within one pass.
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
        // Three neighbours are what a pixel beside a straight edge has. Away from the image
        // borders, a long gap up to six pixels wide closes from both sides in the three passes.
        if (n >= 3) next[std::size_t(y) * std::size_t(wd) + std::size_t(x)] = std::uint16_t(std::lround(sum / float(n)));
      }
    depth->millimetres = std::move(next);
  }
  f.depth = std::move(depth);
  f.hasRaw = true;
  f.rawIsNew = true;
  f.rawIndex = std::uint32_t(i);
  // Has to be read before raw is moved into the frame below.
  f.rawTimestampNs = raw->depth.timestampNs;
  // The raw depth gets the pose at its own capture time, which may differ from the colour image's.
  f.rawSensorPose = TumPoseAt(seq, e.depthNs);
  f.raw = std::move(raw);
  return f;
}

Result<std::int64_t> ImportTum(const std::string& folder, const std::string& outPath, Vec2i depthSize,
                               const std::function<void(std::int64_t, std::int64_t)>& progress) {
  auto seq = ReadTumSequence(folder);
  if (!seq) return Fail(seq.Error());
  const SensorConfig sensors = TumSensorConfig(*seq, depthSize);
  auto writer = DatasetWriter::Open(outPath, TumDatasetHeader(*seq, sensors));
  if (!writer) return Fail(writer.Error());
  const std::int64_t total = std::int64_t(seq->entries.size());
  for (std::size_t i = 0; i < seq->entries.size(); ++i) {
    // The origin of one second gives the first frame the timestamp 1'000'000'000.
    auto frame = LoadTumFrame(*seq, i, sensors, 1'000'000'000);
    if (!frame) {
      (*writer)->Abort();
      return Fail(frame.Error());
    }
    if (auto r = (*writer)->Append(std::move(frame).Value()); !r) {
      (*writer)->Abort();
      return Fail(r.Error());
    }
    // Called after the frame is appended, so the first report is 1 of total; an empty function is
    // skipped.
    if (progress) progress(std::int64_t(i) + 1, total);
  }
  if (auto r = (*writer)->Finish(); !r) return Fail(r.Error());
  return total;
}

}  // namespace kelvaron::vimbra
