/*
 * Copies a dataset into a folder of PNG images and text files, in one of two layouts.
 * `ExportDataset` picks the writer class that the `Export` template drives. A first pass over the
 * dataset counts frames and raw depth images without decoding; a second hands the frames to the
 * writer's `Add`, which writes images at once and gathers poses and list lines in memory. `Finish`
 * then writes the text files, so an export that stops midway leaves images without their lists.
 */
#include "backends/vimbra/dataset_export.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/tum_frame.hpp"
#include "backends/vimbra/view_geometry.hpp"
#include "core/image.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

// Has to stay a multiple of 1000: `DepthAtCameraSize` divides it by 1000 in integers to get 5
// units per millimetre.
constexpr int kTumUnitsPerMetre = 5000;

// Makes both the file names and the times in the lists, so the two agree: 1'033'333'333 gives
// "1.033333" and -1'500'000 gives "-0.001500". The negation is done unsigned, so the smallest
// 64-bit time works too.
std::string Seconds(std::int64_t ns) {
  // Whole microseconds, truncated towards zero; the sign in front (a hostile file's times).
  const unsigned long long magnitude = ns < 0 ? 0ULL - static_cast<unsigned long long>(ns) : static_cast<unsigned long long>(ns);
  char text[40];
  std::snprintf(text, sizeof text, "%s%llu.%06llu", ns < 0 ? "-" : "", magnitude / 1'000'000'000ULL,
                magnitude % 1'000'000'000ULL / 1000ULL);
  return text;
}

Result<void> WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closed before the test, since closing flushes the buffer and a full disk may show only then.
  out.close();
  if (!out) return Fail(path.string() + ": cannot write");
  return {};
}

// Accepts a folder that is missing or empty. `create_directories` makes the folder itself, and any
// missing parents, on the way to the first subfolder.
Result<void> PrepareFolder(const fs::path& folder, std::initializer_list<const char*> subfolders) {
  std::error_code ec;
  if (fs::exists(folder, ec) && (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)))
    return Fail(folder.string() + ": exists and is not an empty folder; export into a new one");
  for (const char* sub : subfolders) {
    fs::create_directories(folder / sub, ec);
    if (ec) return Fail((folder / sub).string() + ": cannot create (" + ec.message() + ")");
  }
  return {};
}

Image8 Rgb(const RgbaImage& rgba) {
  Image8 rgb(rgba.width, rgba.height, 3);
  for (std::size_t i = 0, n = std::size_t(rgba.width) * std::size_t(rgba.height); i < n; ++i)
    for (std::size_t c = 0; c < 3; ++c) rgb.pixels[i * 3 + c] = rgba.rgba[i * 4 + c];
  return rgb;
}

// Where an image pixel's ray meets another image of the same view, in that image's pixels.
Vec2 Project(const CameraIntrinsics& from, const CameraIntrinsics& to, Vec2 pixel) {
  const Vec3 ray = ImagePixelRay(from, pixel);
  // The ray's x and y are taken as offsets one unit ahead of the camera, so the target's focal
  // length scales them: x 0.2 with focal length 250 and centre 160 lands at 210. y is subtracted
  // because it points up while rows count down.
  return {to.PrincipalPoint.x + to.FocalLength.x * ray.x, to.PrincipalPoint.y - to.FocalLength.y * ray.y};
}

// Depth (millimetres) at the camera image's size in TUM's units: each colour pixel takes the
// depth pixel nearest its ray, so that sampling the result at a depth pixel's ray gives it back.
Image16 DepthAtCameraSize(const DepthImage16& depth, const TextureSpace& space, std::int64_t& clipped) {
  const CameraIntrinsics image = space.ImageIntrinsics(), depthIntr = space.Depth();
  Image16 out(image.ImageDimensions.x, image.ImageDimensions.y);
  for (int v = 0; v < out.height; ++v)
    for (int u = 0; u < out.width; ++u) {
      const Vec2 p = Project(image, depthIntr, Vec2(float(u), float(v)));
      const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
      // The camera image may see past the edge of the depth image; such pixels are left as the new
      // image has them.
      if (x < 0 || y < 0 || x >= depth.width || y >= depth.height) continue;
      // 2000 mm becomes 10000 units. 13107 mm is the last that fits, at exactly 65535; 13108 mm
      // gives 65540 and is clipped.
      const long units = long(depth.At(x, y)) * (kTumUnitsPerMetre / 1000);
      if (units > 65535) {
        ++clipped;  // past 13.1 m: TUM's 16 bits cannot hold it
        continue;
      }
      out.At(u, v) = std::uint16_t(units);
    }
  return out;
}

// The camera image at the depth image's size: the mean colour under each depth pixel.
Image8 ColourAtDepthSize(const RgbaImage& rgba, const TextureSpace& space) {
  const CameraIntrinsics image = space.ImageIntrinsics(), depthIntr = space.Depth();
  Image8 out(depthIntr.ImageDimensions.x, depthIntr.ImageDimensions.y, 3);
  // Half of one depth pixel's footprint, in colour pixels: 640 columns over 160 give 2, so a
  // centre at 9.5 averages columns 8 to 11.
  const Vec2 half = Vec2(image.ImageDimensions) / Vec2(depthIntr.ImageDimensions) * 0.5f;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const Vec2 c = Project(depthIntr, image, Vec2(float(x), float(y)));
      // Clamped to the image, so a footprint at the edge averages only the part inside. One wholly
      // outside gives a start past its end; the loops then add nothing and `n` stays 0.
      const int u0 = std::max(0, int(std::ceil(c.x - half.x))), u1 = std::min(rgba.width - 1, int(std::floor(c.x + half.x)));
      const int v0 = std::max(0, int(std::ceil(c.y - half.y))), v1 = std::min(rgba.height - 1, int(std::floor(c.y + half.y)));
      float sum[3] = {0, 0, 0};
      int n = 0;
      for (int v = v0; v <= v1; ++v)
        for (int u = u0; u <= u1; ++u, ++n)
          for (int k = 0; k < 3; ++k) sum[k] += rgba.rgba[(std::size_t(v) * std::size_t(rgba.width) + std::size_t(u)) * 4 + std::size_t(k)];
      // The test on `n` keeps an empty footprint from dividing by zero; it comes out black.
      for (int k = 0; k < 3; ++k) out.At(x, y, k) = std::uint8_t(n ? std::lround(sum[k] / float(n)) : 0);
    }
  return out;
}

// The values stay in millimetres at the depth image's own size, unlike those from
// `DepthAtCameraSize`.
Image16 AsImage(const DepthImage16& depth) {
  Image16 image(depth.width, depth.height);
  image.pixels = depth.millimetres;
  return image;
}

// Writes the TUM layout: `Add` for the frames in reading order, then `Finish` once. Colour images
// and raw depth images have times of their own, so poses and written depth images are keyed by
// nanosecond time instead of frame number.
class TumExport {
 public:
  TumExport(fs::path folder, const DatasetHeader& header, bool hasRaw)
      : _folder(std::move(folder)),
        _useRaw(hasRaw),
        _space({header.sensors.focalLength, header.sensors.principalPoint, header.sensors.cameraSize},
               header.sensors.depthSize) {}

  Result<void> Add(const DatasetFrame& f) {
    if (!f.camera) return {};
    const std::string t = Seconds(f.timestampNs), rgbName = "rgb/" + t + ".png";
    if (auto w = WritePng((_folder / rgbName).string(), Rgb(f.camera->rgba), 1); !w) return w;
    _rgb += t + " " + rgbName + "\n";
    // An assignment, so that a colour frame's pose replaces one a raw depth image may have left at
    // the same time; the `emplace` for raw poses below does not replace.
    _poses[f.timestampNs] = EnginePoseToTum(f.sensorPose);
    // The depth the frame had: its raw image, or its smoothed depth in datasets without raw
    // depth. Frames before the first raw image have none.
    std::int64_t depthNs = f.timestampNs;
    const DepthImage16* image = _useRaw ? nullptr : f.depth.get();
    if (_useRaw && f.hasRaw) {
      depthNs = f.rawTimestampNs;
      // Only the frame that took a raw image carries it. Later frames have a null image here but
      // keep its time in `depthNs`, which still finds the file already written.
      image = f.raw ? &f.raw->depth : nullptr;
      // One trajectory serves both lists: a colour frame at the same time keeps its pose.
      _poses.emplace(depthNs, EnginePoseToTum(f.rawSensorPose));
    }
    const std::string depthName = "depth/" + Seconds(depthNs) + ".png";
    // One file and one list line per time, however many frames share the depth image.
    if (image && !_written.count(depthNs)) {
      if (auto w = WritePng((_folder / depthName).string(), DepthAtCameraSize(*image, _space, _clipped), 1); !w) return w;
      _depth += Seconds(depthNs) + " " + depthName + "\n";
      _written.insert(depthNs);
    }
    for (const ImuSample& imu : f.imu) {
      // The Kinect's accelerometer axes, as TUM's files have them: x left, y up, z forward.
      char line[120];
      std::snprintf(line, sizeof line, "%s %.6f %.6f %.6f\n", Seconds(imu.timestampNs).c_str(), double(-imu.acceleration.x),
                    double(imu.acceleration.y), double(imu.acceleration.z));
      _accelerometer += line;
    }
    // Tests what was written, not what this frame carried. With a raw image taken at 1.0 s and
    // colour frames at 1.0 and 1.033 s, both frames get a line naming the same depth file; a frame
    // with no depth yet gets none.
    if (_written.count(depthNs)) _associations += t + " " + rgbName + " " + Seconds(depthNs) + " " + depthName + "\n";
    return {};
  }

  Result<DatasetExportSummary> Finish(const DatasetHeader& header, std::int64_t frames) {
    std::string truth = "# ground truth trajectory\n# timestamp tx ty tz qx qy qz qw\n";
    // The map is ordered by time, so a raw image's pose older than its colour frame still lands in
    // its place in the trajectory.
    for (const auto& [ns, p] : _poses) {
      char line[200];
      std::snprintf(line, sizeof line, "%s %.6f %.6f %.6f %.7f %.7f %.7f %.7f\n", Seconds(ns).c_str(), double(p.position.x),
                    double(p.position.y), double(p.position.z), double(p.rotation.x), double(p.rotation.y),
                    double(p.rotation.z), double(p.rotation.w));
      truth += line;
    }
    const CameraIntrinsics k = _space.ImageIntrinsics();
    const nlohmann::json camera = {{"fx", k.FocalLength.x}, {"fy", k.FocalLength.y}, {"cx", k.PrincipalPoint.x},
                                   {"cy", k.PrincipalPoint.y}, {"width", k.ImageDimensions.x},
                                   {"height", k.ImageDimensions.y}, {"distortion", header.distortion}};
    const std::pair<const char*, std::string> files[] = {
        {"rgb.txt", "# color images\n# timestamp filename\n" + _rgb},
        {"depth.txt", "# depth maps, 5000 per metre\n# timestamp filename\n" + _depth},
        {"associations.txt", "# rgb_timestamp rgb_file depth_timestamp depth_file\n" + _associations},
        {"groundtruth.txt", truth},
        {"camera.json", camera.dump(2) + "\n"}};
    for (const auto& [name, text] : files)
      if (auto w = WriteText(_folder / name, text); !w) return Fail(w.Error());
    // Datasets without an inertial sensor get no accelerometer file at all, not an empty one.
    if (!_accelerometer.empty())
      if (auto w = WriteText(_folder / "accelerometer.txt", "# accelerometer data\n# timestamp ax ay az\n" + _accelerometer); !w)
        return Fail(w.Error());
    DatasetExportSummary s;
    s.frames = frames;
    s.depthImages = std::int64_t(_written.size());
    if (_clipped) s.notes.push_back(std::to_string(_clipped) + " depth pixels past 13.1 m were left empty: TUM's 16 bits at 5000 per metre end there");
    return s;
  }

 private:
  fs::path _folder;
  // Fixed for the whole export: once the dataset has any raw image, the smoothed depth is not
  // used, not even for frames before the first raw one.
  bool _useRaw;
  TextureSpace _space;
  // Bodies of the text files, grown line by line in `Add`; `Finish` puts the headings in front.
  std::string _rgb, _depth, _associations, _accelerometer;
  std::map<std::int64_t, Pose> _poses;  // TUM poses by time
  std::set<std::int64_t> _written;      // depth images written, by time
  // Summed over all the depth images written, through the reference that `DepthAtCameraSize`
  // takes.
  std::int64_t _clipped = 0;
};

// Writes the Open3D layout. It has the same constructor arguments, `Add` and `Finish` as
// `TumExport` because `Export` uses either through one template, which is why it takes a flag it
// ignores.
class Open3dExport {
 public:
  Open3dExport(fs::path folder, const DatasetHeader& header, bool /*hasRaw: the smoothed depth serves*/)
      : _folder(std::move(folder)),
        _space({header.sensors.focalLength, header.sensors.principalPoint, header.sensors.cameraSize},
               header.sensors.depthSize) {}

  Result<void> Add(const DatasetFrame& f) {
    if (!f.camera || !f.depth) return {};
    char name[32];
    // The number is the count of poses so far, so frames skipped above leave no gap: if the second
    // of three has no depth, the files are 000000 and 000001.
    std::snprintf(name, sizeof name, "%06zu.png", _poses.size());
    if (auto w = WritePng((_folder / "color" / name).string(), ColourAtDepthSize(f.camera->rgba, _space), 1); !w) return w;
    if (auto w = WritePng((_folder / "depth" / name).string(), AsImage(*f.depth), 1); !w) return w;
    // Added only after both images are written, which keeps pose i belonging to the files numbered
    // i.
    _poses.push_back(EnginePoseToTum(f.sensorPose));
    return {};
  }

  Result<DatasetExportSummary> Finish(const DatasetHeader&, std::int64_t frames) {
    std::string log;
    for (std::size_t i = 0; i < _poses.size(); ++i) {
      const Pose& p = _poses[i];
      const glm::mat3 r = glm::mat3_cast(p.rotation);
      char block[400];
      std::snprintf(block, sizeof block, "%zu %zu %zu\n", i, i + 1, _poses.size());
      log += block;
      for (int row = 0; row < 3; ++row) {
        // glm indexes a matrix by column first, so `r[0][row]`, `r[1][row]`, `r[2][row]` run along
        // one row; the position is the fourth column.
        std::snprintf(block, sizeof block, "%.8f %.8f %.8f %.8f\n", double(r[0][row]), double(r[1][row]),
                      double(r[2][row]), double(p.position[row]));
        log += block;
      }
      log += "0 0 0 1\n";
    }
    const CameraIntrinsics k = _space.Depth();
    // The matrix is flattened column by column: the focal lengths sit at places 0 and 4, the
    // principal point at 6 and 7. The depth intrinsics serve the colour images too, since
    // `ColourAtDepthSize` resampled them to that grid.
    const nlohmann::json intrinsic = {
        {"width", k.ImageDimensions.x},
        {"height", k.ImageDimensions.y},
        {"intrinsic_matrix", {k.FocalLength.x, 0.0, 0.0, 0.0, k.FocalLength.y, 0.0, k.PrincipalPoint.x, k.PrincipalPoint.y, 1.0}}};
    if (auto w = WriteText(_folder / "camera_intrinsic.json", intrinsic.dump(2) + "\n"); !w) return Fail(w.Error());
    if (auto w = WriteText(_folder / "trajectory.log", log); !w) return Fail(w.Error());
    DatasetExportSummary s;
    s.frames = frames;
    s.depthImages = std::int64_t(_poses.size());
    return s;
  }

 private:
  fs::path _folder;
  TextureSpace _space;
  std::vector<Pose> _poses;  // TUM poses, one per frame written
};

// Totals of the first pass: `frames` is the total given to the progress callback, and `raws`
// decides whether the TUM writer uses raw depth.
struct Listing {
  std::int64_t frames = 0;
  std::int64_t raws = 0;  // raw depth images
};

// Reads to the end with image decoding off. A raw image is counted only in the frame where it is
// new, as later frames still have `hasRaw` set.
Result<Listing> ListFrames(const std::string& path) {
  DatasetReader::Options listing;
  listing.decodeImages = false;
  auto reader = DatasetReader::Open(path, listing);
  if (!reader) return Fail(reader.Error());
  DatasetFrame f;
  Listing n;
  DatasetReader::Next next;
  while ((next = (*reader)->Read(f)) == DatasetReader::Next::Frame) ++n.frames, n.raws += f.hasRaw && f.rawIsNew;
  // The loop stops at the end and at an error alike, so the last result has to tell them apart.
  if (next == DatasetReader::Next::Error) return Fail((*reader)->Error());
  return n;
}

// `Writer` must be constructible from folder, header and raw flag, and offer `Add` and `Finish`.
// `subfolders` must name the directories its `Add` writes into, since they are created here.
template <typename Writer>
Result<DatasetExportSummary> Export(const std::string& path, const fs::path& folder, const DatasetExportOptions& options,
                                    std::initializer_list<const char*> subfolders) {
  // Comes before the folder is made, so a dataset that fails in this pass leaves nothing on disk.
  // The pass decodes no images, so the second one can still fail with files written.
  auto listing = ListFrames(path);
  if (!listing) return Fail(listing.Error());
  auto reader = DatasetReader::Open(path);
  if (!reader) return Fail(reader.Error());
  if (auto ready = PrepareFolder(folder, subfolders); !ready) return Fail(ready.Error());
  const DatasetHeader& header = (*reader)->Header();
  Writer writer(folder, header, listing->raws > 0);
  DatasetFrame f;
  std::int64_t frames = 0;
  DatasetReader::Next next;
  while ((next = (*reader)->Read(f)) == DatasetReader::Next::Frame) {
    if (auto added = writer.Add(f); !added) return Fail(added.Error());
    // Counts frames read, including those the writer skipped, so the progress ends at the listed
    // total and the summary may give more frames than depth images.
    ++frames;
    if (options.progress) options.progress(frames, listing->frames);
  }
  if (next == DatasetReader::Next::Error) return Fail((*reader)->Error());
  auto summary = writer.Finish(header, frames);
  // The notes go onto a summary that exists only if `Finish` succeeded; a failed one is returned
  // as it is.
  if (summary && !header.posesTracked)
    summary->notes.push_back("the dataset's poses were not tracked: the trajectory holds the camera level at one place");
  if (summary && (*reader)->EndedEarly()) summary->notes.push_back(path + " ends early: exported the whole frames before the cut");
  return summary;
}

}  // namespace

// Matches exactly, case included: "TUM" fails.
Result<ExportFormat> ParseExportFormat(const std::string& name) {
  if (name == "tum") return ExportFormat::Tum;
  if (name == "open3d") return ExportFormat::Open3d;
  return Fail("unknown export format \"" + name + "\": give tum or open3d");
}

Result<DatasetExportSummary> ExportDataset(const std::string& datasetPath, const std::string& folder,
                                           const DatasetExportOptions& options) {
  if (options.format == ExportFormat::Tum) return Export<TumExport>(datasetPath, folder, options, {"rgb", "depth"});
  return Export<Open3dExport>(datasetPath, folder, options, {"color", "depth"});
}

}  // namespace kelvaron::vimbra
