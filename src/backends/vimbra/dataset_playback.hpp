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

  const DatasetHeader& Header() const { return reader_->Header(); }
  const std::shared_ptr<SensorSimulator>& Simulator() const { return sim_; }
  const DatasetFrame& Current() const { return current_; }
  // Moves the clock on; the current frame follows.
  void Advance(double seconds);
  // Ok while playing; Finished after the last frame; IoError when the file failed.
  ArPlaybackStatus Status() const { return status_; }
  // Why playback failed or ended early; empty otherwise.
  const std::string& Message() const { return message_; }
  std::int64_t FramesShown() const { return shown_; }

 private:
  DatasetPlayback() = default;
  // Reads the frame after the current one into next_; false at the end or on an error.
  bool ReadNext();
  std::int64_t Due(const DatasetFrame& f) const { return f.timestampNs - firstNs_; }

  std::string path_;
  bool loop_ = false;
  std::unique_ptr<DatasetReader> reader_;
  std::shared_ptr<SensorSimulator> sim_;
  DatasetFrame current_;
  DatasetFrame next_;
  bool hasNext_ = false;
  bool started_ = false;
  double clock_ = 0.0;
  std::int64_t firstNs_ = 0;
  std::int64_t lastNs_ = 0;
  std::int64_t loopOffsetNs_ = 0;
  std::int64_t periodNs_ = 0;
  std::uint32_t rawOffset_ = 0;
  std::uint32_t rawCount_ = 0;
  std::uint64_t indexOffset_ = 0;
  std::uint64_t lastIndex_ = 0;
  std::int64_t shown_ = 0;
  ArPlaybackStatus status_ = ArPlaybackStatus::Ok;
  std::string message_;
};

}  // namespace kelvaron::vimbra
