#include "backends/vimbra/dataset_tracks.hpp"

extern "C" {
#include <libavutil/error.h>
}

namespace kelvaron::vimbra {

const char* TrackName(DatasetTrack track) {
  switch (track) {
    case DatasetTrack::Camera: return "camera";
    case DatasetTrack::Depth: return "depth";
    case DatasetTrack::RawDepth: return "raw_depth";
    case DatasetTrack::Confidence: return "confidence";
    case DatasetTrack::Frames: return "frames";
    case DatasetTrack::Surface: return "surface";
    case DatasetTrack::Count: break;
  }
  return "?";
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string TimedTextExtradata() {
  // Display flags, justification, background colour, text box, one style record and a font
  // table with one font: the defaults a timed-text track describes itself with.
  const unsigned char bytes[] = {
      0, 0, 0, 0,              // display flags
      1, 0xff,                 // horizontal and vertical justification
      0, 0, 0, 0,              // background RGBA
      0, 0, 0, 0, 0, 0, 0, 0,  // text box: top, left, bottom, right
      0, 0, 0, 0,              // style: first and last character
      0, 1,                    // font id
      0,                       // face style
      0x12,                    // font size
      0xff, 0xff, 0xff, 0xff,  // text RGBA
      0, 0, 0, 0x12, 'f', 't', 'a', 'b', 0, 1, 0, 1, 5, 'S', 'e', 'r', 'i', 'f'};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace kelvaron::vimbra
