/*
 * Writes the depth hub's smoothed depth, raw depth and confidence to disk as three PNGs at the end
 * of a frame, either as plain values or as colours for viewing. Prepare is meant to run first, as
 * the writers do not create the directory. The first failed write is logged and ends the dumping,
 * while the run itself goes on.
 */
#include "depth_dump.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/image.hpp"
#include "core/log.hpp"
#include "depth/depth_color_ramp.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"

namespace kelvaron {
namespace {

// Pads to at least four digits: frame 7 gives depth_0007.png, and frame 12345 keeps its five.
std::string FramePath(const std::string& directory, const char* kind, long long frame) {
  char name[64];
  std::snprintf(name, sizeof name, "%s_%04lld.png", kind, frame);
  return (std::filesystem::path(directory) / name).string();
}

}  // namespace

DepthDump::DepthDump(std::string directory, DepthDumpKind kind, float maxMetres)
    : _directory(std::move(directory)), _kind(kind), _maxMetres(maxMetres) {}

Result<void> DepthDump::Prepare() const {
  std::error_code ec;
  std::filesystem::create_directories(_directory, ec);
  // Checks the result as well as the error code, so a path that is not a directory is refused.
  if (ec || !std::filesystem::is_directory(_directory))
    return Fail(std::string(_kind == DepthDumpKind::Values ? "--dump-depth" : "--dump-depth-preview") +
                ": cannot create the directory " + _directory +
                (ec ? ": " + ec.message() : ""));
  return {};
}

void DepthDump::EndFrame(Engine& engine) {
  if (_failed || !DepthSource::Initialized()) return;
  const int w = DepthSource::DepthWidth();
  const int h = DepthSource::DepthHeight();
  // The frame count is one ahead of the frame's zero-based number.
  const long long frame = engine.GetTime().FrameCount() - 1;
  const auto written = _kind == DepthDumpKind::Values ? WriteValues(frame, w, h) : WritePreview(frame, w, h);
  if (!written) {
    Log::Error(std::string(_kind == DepthDumpKind::Values ? "--dump-depth: " : "--dump-depth-preview: ") +
               written.Error() + "; no more depth images are written");
    _failed = true;
    return;
  }
  ++_framesWritten;
}

Result<void> DepthDump::WriteValues(long long frame, int w, int h) const {
  // Negative values become 0, the mark for no depth; cast directly, -1 would read as 65535 mm.
  const auto millimetres = [w, h](const std::vector<std::int16_t>& values) {
    Image16 image(w, h);
    for (std::size_t i = 0; i < image.pixels.size() && i < values.size(); ++i)
      image.pixels[i] = std::uint16_t(std::max<std::int16_t>(values[i], 0));
    return image;
  };
  Image8 confidence(w, h, 1);
  const std::vector<std::uint8_t>& c = DepthSource::ConfidenceArray();
  // Copies no more than the smaller of the two sizes, in case the array does not match the image.
  std::copy_n(c.begin(), std::min(c.size(), confidence.pixels.size()), confidence.pixels.begin());
  // Compressed lightly: a run writes three images a frame.
  if (auto r = WritePng(FramePath(_directory, "depth", frame), millimetres(DepthSource::DepthArray()), 1); !r) return r;
  if (auto r = WritePng(FramePath(_directory, "raw", frame), millimetres(DepthSource::RawDepthArray()), 1); !r) return r;
  return WritePng(FramePath(_directory, "confidence", frame), confidence, 1);
}

// All three images are built before the first is written. A failed write returns at once and
// leaves the earlier ones on disk.
Result<void> DepthDump::WritePreview(long long frame, int w, int h) const {
  const struct {
    const char* kind;
    Image8 image;
  } images[] = {
      {"depth", DepthToColorImage(DepthSource::DepthArray(), w, h, _maxMetres)},
      {"raw", DepthToColorImage(DepthSource::RawDepthArray(), w, h, _maxMetres)},
      {"confidence", ConfidenceToImage(DepthSource::ConfidenceArray(), w, h)},
  };
  for (const auto& [kind, image] : images)
    if (auto r = WritePng(FramePath(_directory, kind, frame), image, 1); !r) return r;
  return {};
}

}  // namespace kelvaron
