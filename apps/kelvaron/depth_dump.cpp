/*
 * Writes a frame's depth, raw depth and confidence as PNG files once the depth source is
 * initialized. AppSession calls Prepare before adding the object to the engine, so the directory
 * is there by the first EndFrame. After one failed write, failed_ stops all later dumps.
 */
#include "depth_dump.hpp"

#include <cstdio>
#include <filesystem>

#include "core/image.hpp"
#include "core/log.hpp"
#include "depth/depth_color_ramp.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"

namespace kelvaron {
namespace {

std::string FramePath(const std::string& directory, const char* kind, long long frame) {
  char name[64];
  // Padded to four digits: frame 7 gives depth_0007.png, and names sort in frame order up to 9999.
  std::snprintf(name, sizeof name, "%s_%04lld.png", kind, frame);
  return (std::filesystem::path(directory) / name).string();
}

}  // namespace

DepthDump::DepthDump(std::string directory, float maxMetres)
    : directory_(std::move(directory)), maxMetres_(maxMetres) {}

Result<void> DepthDump::Prepare() const {
  std::error_code ec;
  std::filesystem::create_directories(directory_, ec);
  if (ec || !std::filesystem::is_directory(directory_))
    return Fail("--dump-depth: cannot create the directory " + directory_ +
                (ec ? ": " + ec.message() : ""));
  return {};
}

void DepthDump::EndFrame(Engine& engine) {
  if (failed_ || !DepthSource::Initialized()) return;
  const int w = DepthSource::DepthWidth();
  const int h = DepthSource::DepthHeight();
  const long long frame = engine.GetTime().FrameCount() - 1;
  // Compressed lightly: a run writes three images a frame.
  const struct {
    const char* kind;
    Image8 image;
  } images[] = {
      {"depth", DepthToColorImage(DepthSource::DepthArray(), w, h, maxMetres_)},
      {"raw", DepthToColorImage(DepthSource::RawDepthArray(), w, h, maxMetres_)},
      {"confidence", ConfidenceToImage(DepthSource::ConfidenceArray(), w, h)},
  };
  for (const auto& [kind, image] : images) {
    if (auto written = WritePng(FramePath(directory_, kind, frame), image, 1); !written) {
      Log::Error("--dump-depth: " + written.Error() + "; no more depth images are written");
      failed_ = true;
      return;
    }
  }
  // Reached only when all three images were written; a frame that fails part-way isn't counted,
  // though its earlier images stay on disk.
  ++framesWritten_;
}

}  // namespace kelvaron
