#pragma once
// Reads a dataset file (dataset_tracks.hpp) frame by frame, with its images decoded: the camera
// image into the runtime's RGBA and YUV layouts, depth, raw depth and confidence exactly as they
// were recorded. A frame is handed out only when its record and every image it names have been
// read whole, so a file cut off at any byte (a killed recording) yields the frames before the cut
// and then ends, marked as ended early. Images that do not decode, records that do not parse and
// read errors are errors: Next reports them with a message naming the file, the track and the
// frame, and reads nothing more. Nothing here throws or aborts on bad input. The optional
// "surface" track is read when the file has it (frames then carry `surfaces`); it is required
// only where the header says the file has one.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "backends/vimbra/dataset_frame.hpp"
#include "backends/vimbra/dataset_tracks.hpp"
#include "core/result.hpp"

namespace kelvaron::vimbra {

struct DatasetTrackInfo {
  std::string name;   // the track's handler name ("camera", "depth", ...)
  std::string codec;  // the codec's name
  int width = 0, height = 0;
  std::int64_t samples = 0;  // read so far
  std::int64_t bytes = 0;
};

struct DatasetReaderOptions {
  // Off: frames come with their records only (for listing a file quickly).
  bool decodeImages = true;
};

class DatasetReader {
 public:
  using Options = DatasetReaderOptions;
  enum class Next { Frame, End, Error };

  // Fails when the file cannot be opened or is not a regular file (a FIFO or a device is refused
  // before anything is read from it), is not MP4, has no dataset header, or lacks a track.
  static Result<std::unique_ptr<DatasetReader>> Open(const std::string& path,
                                                     const Options& options);
  static Result<std::unique_ptr<DatasetReader>> Open(const std::string& path) {
    return Open(path, Options{});
  }
  // The same from bytes in memory; `name` stands for the file in messages.
  static Result<std::unique_ptr<DatasetReader>> OpenBytes(std::vector<std::uint8_t> bytes,
                                                          const std::string& name,
                                                          const Options& options);
  ~DatasetReader();
  DatasetReader(const DatasetReader&) = delete;
  DatasetReader& operator=(const DatasetReader&) = delete;

  const DatasetHeader& Header() const { return _header; }
  const std::string& Path() const { return _path; }
  // The next frame, the end of the file, or an error (Error() says what).
  Next Read(DatasetFrame& frame);
  const std::string& Error() const { return _error; }
  // At the end: whether the file stopped in the middle of a frame (cut off or unfinished).
  bool EndedEarly() const { return _endedEarly; }
  std::int64_t FramesRead() const { return _framesRead; }
  // By DatasetTrack; an optional track the file lacks has an empty name.
  const std::vector<DatasetTrackInfo>& Tracks() const { return _tracks; }

 private:
  struct Demuxer;
  struct Packet {
    std::vector<std::uint8_t> data;
    std::int64_t pts = 0;
  };
  DatasetReader() = default;
  Result<void> AttachInput(void* opaque, int (*read)(void*, std::uint8_t*, int),
                           std::int64_t (*seek)(void*, std::int64_t, int));
  Result<void> Init(const Options& options);
  // Reads one packet into its track's queue; false at the end of the file or on an error.
  bool Pull();
  bool Ready(const DatasetFrame& record, bool camera, bool depth, bool surfaces) const;
  // Whether the file has the optional "surface" track.
  bool HasSurfaceTrack() const;
  Next Assemble(DatasetFrame& frame);
  // Empty when the frame's times are sound: in range, not before the previous frame's, and where
  // the record's sample (at `pts`) lies in the recording; else what is wrong.
  std::string CheckTimes(const DatasetFrame& frame, std::int64_t pts);
  Next Fail(const std::string& track, const std::string& what);
  Result<std::shared_ptr<const CameraImages>> DecodeCamera(const Packet& packet);

  std::string _path;
  DatasetHeader _header;
  Options _options;
  std::unique_ptr<Demuxer> _demuxer;
  std::vector<DatasetTrackInfo> _tracks;
  std::deque<Packet> _queues[kDatasetTrackCount];
  std::shared_ptr<const RawDepthImages> _lastRaw;
  bool _eof = false;
  bool _endedEarly = false;
  bool _failed = false;
  std::string _error;
  std::int64_t _framesRead = 0;
  std::int64_t _lastTimestampNs = 0;
  std::int64_t _clockAtZeroNs = 0;  // the frames' clock at the recording's start
};

// Reads a whole file from its bytes, images decoded, and returns the frames read: an entry point
// for fuzzing the reader (any bytes; never throws, aborts or reads out of bounds).
std::int64_t ReadDatasetBytes(const std::uint8_t* data, std::size_t size);

}  // namespace kelvaron::vimbra
