#pragma once
// The text forms of a dataset's header (kept as the MP4 file's metadata) and of its per-frame
// records (the samples of its "frames" track): compact JSON. Floats are written with enough
// digits to read back to the same bits, so poses survive a round trip exactly. Images are not
// part of a record; a record says which image tracks carry a sample for its frame.
#include <string>

#include "backends/vimbra/dataset_frame.hpp"
#include "core/result.hpp"

namespace kelvaron::vimbra {

inline constexpr const char* kDatasetFormat = "kelvaron-dataset";
inline constexpr int kDatasetVersion = 1;
// Inertial samples a frame record holds at most (two seconds at 200 Hz), which keeps a record
// well inside a text sample's 64 KiB; a recording keeps the latest ones after a longer gap.
inline constexpr std::size_t kMaxImuSamplesPerFrame = 400;

std::string WriteDatasetHeader(const DatasetHeader& header);
// Fails on text that is not a header of this format, or one with impossible sensor sizes.
Result<DatasetHeader> ReadDatasetHeader(const std::string& text);

// The frame's fields without its images; `camera`, `depth` and `raw` say only whether it has them.
std::string WriteFrameRecord(const DatasetFrame& frame);
// Fills every field but the images; `frame.camera` etc. stay null, and the flags in the record
// come back through `hasCamera` and `hasDepth` (and frame.rawIsNew).
Result<DatasetFrame> ReadFrameRecord(const std::string& text, bool& hasCamera, bool& hasDepth);
// The same, and whether the frame has a sample in the optional "surface" track.
Result<DatasetFrame> ReadFrameRecord(const std::string& text, bool& hasCamera, bool& hasDepth,
                                     bool& hasSurfaces);

}  // namespace kelvaron::vimbra
