#pragma once
// The tracks of a dataset file and the pieces of FFmpeg plumbing that its writer and reader
// share. A dataset is a fragmented MP4 file with five tracks, named by their handler:
//   "camera"      the camera image, H.264 (MPEG-4 Visual where no H.264 encoder exists), YUV 4:2:0
//   "depth"       the smoothed depth, PNG, 16-bit grey millimetres, one sample per frame with depth
//   "raw_depth"   the raw depth, PNG, 16-bit grey, only in frames that took a raw image
//   "confidence"  the raw depth's confidence, PNG, 8-bit grey, with each raw depth sample
//   "frames"      one text sample per frame (3GPP timed text): its record (dataset_records.hpp)
//   "surface"     optional (the header's "surfaces"): which world surface each depth pixel sees
//                 (surface_ids.hpp), PNG, 16-bit grey, one sample per frame that has one
// The header is the file's "kelvaron" metadata tag. Sample times are microseconds from the first
// frame; the records keep the exact nanosecond timestamps.
#include <cstdint>
#include <string>

extern "C" {
struct AVStream;
}

namespace kelvaron::vimbra {

enum class DatasetTrack { Camera, Depth, RawDepth, Confidence, Frames, Surface, Count };
inline constexpr int kDatasetTrackCount = static_cast<int>(DatasetTrack::Count);

const char* TrackName(DatasetTrack track);
inline constexpr const char* kHeaderTag = "kelvaron";

std::string AvErrorText(int code);
// The 3GPP timed-text sample description that players expect of a text track.
std::string TimedTextExtradata();

}  // namespace kelvaron::vimbra
