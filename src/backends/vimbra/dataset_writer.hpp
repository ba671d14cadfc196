#pragma once
// Writes a dataset file (dataset_tracks.hpp has its layout) from frames handed over on the main
// thread. Append only queues the frame's shared images; a worker thread encodes them and writes
// the file in fragments of `framesPerFragment` frames, each starting with a key frame, so that a
// run that ends without finishing (even a killed one) leaves a file that plays up to its last
// fragment. The file grows under a temporary name of its own beside the target
// ("NAME.partial-XXXXXX.mp4") and takes the target's name only when Finish succeeds: a failed
// recording never replaces the previous one, and of two writers of one target the last to finish
// leaves its whole file. A target that exists and is not a regular file (a device, a FIFO, a
// folder) is refused, never replaced. Destroying an unfinished writer finishes it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "backends/vimbra/dataset_frame.hpp"
#include "core/result.hpp"

namespace kelvaron::vimbra {

struct DatasetWriterOptions {
  int framesPerFragment = 30;
  // Frames waiting for the worker before Append waits for it (the worker fell behind).
  int queueLimit = 120;
  // The camera track's nominal rate and quality.
  int framesPerSecond = 30;
  int crf = 23;
};

class DatasetWriter {
 public:
  using Options = DatasetWriterOptions;

  // Creates the temporary file and writes the file's header. Fails when the folder is missing or
  // not writable, the target is not a regular file, or no video encoder opens; the target is
  // untouched then.
  static Result<std::unique_ptr<DatasetWriter>> Open(const std::string& path,
                                                     const DatasetHeader& header,
                                                     const Options& options);
  static Result<std::unique_ptr<DatasetWriter>> Open(const std::string& path,
                                                     const DatasetHeader& header) {
    return Open(path, header, Options{});
  }
  ~DatasetWriter();
  DatasetWriter(const DatasetWriter&) = delete;
  DatasetWriter& operator=(const DatasetWriter&) = delete;

  // Queues a frame. Fails once writing has failed (the message says why); the frame is dropped.
  Result<void> Append(DatasetFrame frame);
  // Writes what is queued, finishes the file and gives it the target's name. On failure the
  // temporary file is removed and the target keeps its previous content.
  Result<void> Finish();
  // Stops without finishing: the temporary file is removed.
  void Abort();

  bool Failed() const;
  std::string Error() const;
  const std::string& Path() const { return _path; }
  const std::string& TemporaryPath() const { return _tempPath; }
  // The camera track's encoder ("libx264", or "mpeg4" where H.264 is missing).
  const std::string& CameraCodec() const { return _codecName; }
  // Frames written to the file so far (by the worker).
  std::int64_t FramesWritten() const;

 private:
  struct Encoder;
  DatasetWriter() = default;
  void Work();
  Result<void> WriteFrame(const DatasetFrame& frame);
  void Stop(bool finish);
  void SetError(const std::string& message);

  std::string _path;
  std::string _tempPath;
  std::string _codecName;
  Options _options;
  std::unique_ptr<Encoder> _encoder;

  mutable std::mutex _mutex;
  std::condition_variable _wake;   // the worker: a frame or the end arrived
  std::condition_variable _space;  // Append: the queue has room again
  std::deque<DatasetFrame> _queue;
  bool _closing = false;
  bool _done = false;
  bool _finished = false;  // the file has the target's name
  std::string _error;
  std::int64_t _written = 0;
  std::thread _worker;
};

}  // namespace kelvaron::vimbra
