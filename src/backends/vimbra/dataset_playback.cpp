#include "backends/vimbra/dataset_playback.hpp"

#include <algorithm>

namespace kelvaron::vimbra {
namespace {

// Frames recorded at a frame time's multiples are due then, whatever rounding did to the clock.
constexpr std::int64_t kSlackNs = 500'000;
constexpr std::int64_t kShortestPeriodNs = 1'000'000;
constexpr std::int64_t kUsualPeriodNs = 33'333'333;

}  // namespace

Result<std::unique_ptr<DatasetPlayback>> DatasetPlayback::Open(const std::string& path, bool loop) {
  auto reader = DatasetReader::Open(path);
  if (!reader) return Fail(reader.Error());
  std::unique_ptr<DatasetPlayback> p(new DatasetPlayback());
  p->_path = path;
  p->_loop = loop;
  p->_reader = std::move(reader).Value();
  switch (p->_reader->Read(p->_current)) {
    case DatasetReader::Next::Frame: break;
    case DatasetReader::Next::Error: return Fail(p->_reader->Error());
    case DatasetReader::Next::End:
      return Fail(path + (p->_reader->EndedEarly() ? ": the file is cut off before its first whole frame"
                                                   : ": the dataset holds no frames"));
  }
  SensorConfig sensors = p->_reader->Header().sensors;
  sensors.threads = 1;  // nothing is rendered
  World world;
  world.name = p->_reader->Header().world;
  world.source = path;
  p->_sim = std::make_shared<SensorSimulator>(std::make_shared<const World>(std::move(world)), sensors);
  p->_firstNs = p->_current.timestampNs;
  p->_lastNs = p->_current.timestampNs;
  p->_lastIndex = p->_current.index;
  p->_rawCount = p->_current.hasRaw ? p->_current.rawIndex + 1 : 0;
  p->_shown = 1;
  p->_hasNext = p->ReadNext();
  return p;
}

bool DatasetPlayback::ReadNext() {
  if (_status == ArPlaybackStatus::IoError) return false;
  DatasetFrame f;
  DatasetReader::Next next = _reader->Read(f);
  if (next == DatasetReader::Next::End && _loop && !_reader->EndedEarly() && _reader->FramesRead() > 1) {
    // Again from the start, a frame time after the last frame.
    // The frame time of the file, from its first pass.
    // Frames that all share one time would make each pass last a nanosecond, and a clock step
    // replay the file millions of times: below a millisecond, the camera's usual rate stands in.
    if (_periodNs == 0) {
      _periodNs = (_lastNs - _firstNs) / std::max<std::int64_t>(1, _reader->FramesRead() - 1);
      if (_periodNs < kShortestPeriodNs) _periodNs = kUsualPeriodNs;
    }
    const std::int64_t period = _periodNs;
    auto again = DatasetReader::Open(_path);
    if (!again) {
      _status = ArPlaybackStatus::IoError;
      _message = again.Error();
      return false;
    }
    _reader = std::move(again).Value();
    next = _reader->Read(f);
    if (next == DatasetReader::Next::Frame) {
      _loopOffsetNs = (_lastNs + period) - f.timestampNs;
      _rawOffset = _rawCount;
      _indexOffset = _lastIndex + 1;
    }
  }
  switch (next) {
    case DatasetReader::Next::Frame:
      f.timestampNs += _loopOffsetNs;
      f.rawTimestampNs += _loopOffsetNs;
      f.rawIndex += _rawOffset;
      f.index += _indexOffset;
      _lastNs = std::max(_lastNs, f.timestampNs);
      _lastIndex = f.index;
      if (f.hasRaw) _rawCount = std::max(_rawCount, f.rawIndex + 1);
      _next = std::move(f);
      return true;
    case DatasetReader::Next::Error:
      _status = ArPlaybackStatus::IoError;
      _message = _reader->Error();
      return false;
    case DatasetReader::Next::End:
      if (_reader->EndedEarly())
        _message = _path + ": the file ends early, after frame " +
                   std::to_string(_reader->FramesRead()) + " (cut off or not finished)";
      return false;
  }
  return false;
}

void DatasetPlayback::Advance(double seconds) {
  if (_status != ArPlaybackStatus::Ok) return;
  // The first frame is the one that the first update shows, as a live session's first update
  // shows the first frame anyone sees.
  if (!_started) {
    _started = true;
    return;
  }
  if (seconds > 0) _clock += seconds;
  const std::int64_t now = std::int64_t(_clock * 1e9) + kSlackNs;
  bool moved = false;
  while (_hasNext && Due(_next) <= now) {
    _current = std::move(_next);
    ++_shown;
    moved = true;
    _hasNext = ReadNext();
  }
  // The last frame has had its turn once the clock moves past it with nothing after it.
  if (!_hasNext && !moved && _status == ArPlaybackStatus::Ok && seconds > 0)
    _status = ArPlaybackStatus::Finished;
}

}  // namespace kelvaron::vimbra
