#pragma once
// A dataset played on a clock: the frame shown is the latest one recorded at or before the
// playback time, which starts at the first frame with the first update after opening, so a run with the recording's frame time shows every frame once, in order, and
// a faster or slower one skips or repeats frames. The file is read ahead by one frame. With
// `loop`, the end starts the file again, its timestamps carried on so that they keep growing.
// The simulator it offers has the dataset's sensors (sizes and intrinsics) over an empty world:
// the images come from the file, the geometry of views and screens from the simulator.
#include <memory>
#include <string>

#include "backends/vimbra/dataset_reader.hpp"
#include "backends/vimbra/sensor_simulator.hpp"
#include "core/result.hpp"
#include "platform/ar/ar_recording.hpp"

namespace kelvaron::vimbra {

class DatasetPlayback {
 public:
  // Fails when the file cannot be read or holds no whole frame.
  static Result<std::unique_ptr<DatasetPlayback>> Open(const std::string& path, bool loop);

  const DatasetHeader& Header() const { return _reader->Header(); }
  const std::shared_ptr<SensorSimulator>& Simulator() const { return _sim; }
  const DatasetFrame& Current() const { return _current; }
  // Moves the clock on; the current frame follows.
  void Advance(double seconds);
  // Ok while playing; Finished after the last frame; IoError when the file failed.
  ArPlaybackStatus Status() const { return _status; }
  // Why playback failed or ended early; empty otherwise.
  const std::string& Message() const { return _message; }
  std::int64_t FramesShown() const { return _shown; }

 private:
  DatasetPlayback() = default;
  // Reads the frame after the current one into _next; false at the end or on an error.
  bool ReadNext();
  std::int64_t Due(const DatasetFrame& f) const { return f.timestampNs - _firstNs; }

  std::string _path;
  bool _loop = false;
  std::unique_ptr<DatasetReader> _reader;
  std::shared_ptr<SensorSimulator> _sim;
  DatasetFrame _current;
  DatasetFrame _next;
  bool _hasNext = false;
  bool _started = false;
  double _clock = 0.0;
  std::int64_t _firstNs = 0;
  std::int64_t _lastNs = 0;
  std::int64_t _loopOffsetNs = 0;
  std::int64_t _periodNs = 0;
  std::uint32_t _rawOffset = 0;
  std::uint32_t _rawCount = 0;
  std::uint64_t _indexOffset = 0;
  std::uint64_t _lastIndex = 0;
  std::int64_t _shown = 0;
  ArPlaybackStatus _status = ArPlaybackStatus::Ok;
  std::string _message;
};

}  // namespace kelvaron::vimbra
