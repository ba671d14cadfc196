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
  p->path_ = path;
  p->loop_ = loop;
  p->reader_ = std::move(reader).Value();
  switch (p->reader_->Read(p->current_)) {
    case DatasetReader::Next::Frame: break;
    case DatasetReader::Next::Error: return Fail(p->reader_->Error());
    case DatasetReader::Next::End:
      return Fail(path + (p->reader_->EndedEarly() ? ": the file is cut off before its first whole frame"
                                                   : ": the dataset holds no frames"));
  }
  SensorConfig sensors = p->reader_->Header().sensors;
  sensors.threads = 1;  // nothing is rendered
  World world;
  world.name = p->reader_->Header().world;
  world.source = path;
  p->sim_ = std::make_shared<SensorSimulator>(std::make_shared<const World>(std::move(world)), sensors);
  p->firstNs_ = p->current_.timestampNs;
  p->lastNs_ = p->current_.timestampNs;
  p->lastIndex_ = p->current_.index;
  p->rawCount_ = p->current_.hasRaw ? p->current_.rawIndex + 1 : 0;
  p->shown_ = 1;
  p->hasNext_ = p->ReadNext();
  return p;
}

bool DatasetPlayback::ReadNext() {
  if (status_ == ArPlaybackStatus::IoError) return false;
  DatasetFrame f;
  DatasetReader::Next next = reader_->Read(f);
  if (next == DatasetReader::Next::End && loop_ && !reader_->EndedEarly() && reader_->FramesRead() > 1) {
    // Again from the start, a frame time after the last frame.
    // The frame time of the file, from its first pass.
    // Frames that all share one time would make each pass last a nanosecond, and a clock step
    // replay the file millions of times: below a millisecond, the camera's usual rate stands in.
    if (periodNs_ == 0) {
      periodNs_ = (lastNs_ - firstNs_) / std::max<std::int64_t>(1, reader_->FramesRead() - 1);
      if (periodNs_ < kShortestPeriodNs) periodNs_ = kUsualPeriodNs;
    }
    const std::int64_t period = periodNs_;
    auto again = DatasetReader::Open(path_);
    if (!again) {
      status_ = ArPlaybackStatus::IoError;
      message_ = again.Error();
      return false;
    }
    reader_ = std::move(again).Value();
    next = reader_->Read(f);
    if (next == DatasetReader::Next::Frame) {
      loopOffsetNs_ = (lastNs_ + period) - f.timestampNs;
      rawOffset_ = rawCount_;
      indexOffset_ = lastIndex_ + 1;
    }
  }
  switch (next) {
    case DatasetReader::Next::Frame:
      f.timestampNs += loopOffsetNs_;
      f.rawTimestampNs += loopOffsetNs_;
      f.rawIndex += rawOffset_;
      f.index += indexOffset_;
      lastNs_ = std::max(lastNs_, f.timestampNs);
      lastIndex_ = f.index;
      if (f.hasRaw) rawCount_ = std::max(rawCount_, f.rawIndex + 1);
      next_ = std::move(f);
      return true;
    case DatasetReader::Next::Error:
      status_ = ArPlaybackStatus::IoError;
      message_ = reader_->Error();
      return false;
    case DatasetReader::Next::End:
      if (reader_->EndedEarly())
        message_ = path_ + ": the file ends early, after frame " +
                   std::to_string(reader_->FramesRead()) + " (cut off or not finished)";
      return false;
  }
  return false;
}

void DatasetPlayback::Advance(double seconds) {
  if (status_ != ArPlaybackStatus::Ok) return;
  // The first frame is the one that the first update shows, as a live session's first update
  // shows the first frame anyone sees.
  if (!started_) {
    started_ = true;
    return;
  }
  if (seconds > 0) clock_ += seconds;
  const std::int64_t now = std::int64_t(clock_ * 1e9) + kSlackNs;
  bool moved = false;
  while (hasNext_ && Due(next_) <= now) {
    current_ = std::move(next_);
    ++shown_;
    moved = true;
    hasNext_ = ReadNext();
  }
  // The last frame has had its turn once the clock moves past it with nothing after it.
  if (!hasNext_ && !moved && status_ == ArPlaybackStatus::Ok && seconds > 0)
    status_ = ArPlaybackStatus::Finished;
}

}  // namespace kelvaron::vimbra
