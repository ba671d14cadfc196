/*
 * Records frames into an MP4 under a temporary name and gives it the target's name only after
 * everything was written. Open builds the muxer, the camera encoder and the tracks, then starts
 * one worker thread; Append queues frames and the worker passes them one at a time to WriteFrame.
 * The mutex guards the queue, the error, the count and the closing flags, but not the encoder
 * state, which the worker has to itself until Stop has joined it. The first error is kept and
 * makes later Append calls fail. Finish drains the queue and renames the file, while Abort drops
 * what is queued and deletes it.
 */
#include "backends/vimbra/dataset_writer.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "backends/vimbra/dataset_records.hpp"
#include "backends/vimbra/dataset_tracks.hpp"
#include "core/file_read.hpp"
#include "core/image.hpp"

namespace kelvaron::vimbra {
namespace {

constexpr AVRational kMicroseconds{1, 1000000};

// A new file beside the target ("NAME.partial-XXXXXX.mp4"), made here so that no other writer
// of the same target has it: the rename at the end stays in one folder, so it is atomic, and the
// last writer to finish leaves its whole file.
Result<std::string> MakePartialFile(const std::string& path) {
  // For "/data/run.mp4" the template is "/data/run.partial-XXXXXX.mp4". The 4 passed to mkstemps
  // is the length of ".mp4", so the six X's before it are replaced, in place, in the string that
  // is returned.
  std::filesystem::path p(path);
  std::string name = (p.parent_path() / (p.stem().string() + ".partial-XXXXXX.mp4")).string();
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return Fail(name + ": cannot create (" + std::strerror(errno) + ")");
  ::close(fd);
  return name;
}

// Rounds up to an even number, as 4:2:0 chroma needs: 641 gives 642, 640 stays 640.
int Even(int v) { return (v + 1) & ~1; }

}  // namespace

// Everything FFmpeg owns for one recording. The streams belong to the format context and are freed
// with it. Destroying an Encoder closes the file but writes no trailer, so a complete file needs
// Finish to write it first.
struct DatasetWriter::Encoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  std::array<AVStream*, kDatasetTrackCount> streams{};
  // The last time given out on each track, in microseconds; Open sets it to -1 so that a first
  // sample can have time 0.
  std::array<std::int64_t, kDatasetTrackCount> lastPts{};
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  Vec2i cameraSize{0};
  std::int64_t firstNs = 0;
  bool started = false;
  bool headerWritten = false;
  // Counts frames, not camera pictures, so a frame without an image still moves the fragment
  // towards its end.
  int framesInFragment = 0;
  std::int64_t frameDurationUs = 33333;

  ~Encoder() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&video);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

Result<std::unique_ptr<DatasetWriter>> DatasetWriter::Open(const std::string& path,
                                                           const DatasetHeader& header,
                                                           const Options& options) {
  if (path.empty()) return Fail("no dataset path given");
  // The log level is shared by the whole process, so it is only ever lowered here; a quieter
  // setting stays as it is.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  std::unique_ptr<DatasetWriter> w(new DatasetWriter());
  if (auto target = CheckOutputFile(path); !target) return Fail(target.Error() + "; not replacing it");
  auto partial = MakePartialFile(path);
  if (!partial) return Fail(partial.Error());
  w->_path = path;
  // Set as soon as the file exists: from here on, any failing return destroys the writer, and its
  // destructor deletes the partial file.
  w->_tempPath = *partial;
  w->_options = options;
  w->_options.framesPerFragment = std::max(1, options.framesPerFragment);
  // A limit of zero would leave Append waiting for room that never comes.
  w->_options.queueLimit = std::max(1, options.queueLimit);
  w->_encoder = std::make_unique<Encoder>();
  Encoder& e = *w->_encoder;
  const SensorConfig& sensors = header.sensors;
  e.cameraSize = sensors.cameraSize;
  // At 30 frames per second this is 33333. It is only the nominal length of a sample; the sample
  // times come from the frames' timestamps.
  e.frameDurationUs = 1000000 / std::max(1, options.framesPerSecond);
  const std::string& temp = w->_tempPath;

  int rc = avformat_alloc_output_context2(&e.format, nullptr, "mp4", temp.c_str());
  if (rc < 0 || !e.format) return Fail(temp + ": cannot create an MP4 file (" + AvErrorText(rc) + ")");
  av_dict_set(&e.format->metadata, kHeaderTag, WriteDatasetHeader(header).c_str(), 0);
  av_dict_set(&e.format->metadata, "title", ("Kelvaron dataset: " + header.world).c_str(), 0);
  if (!header.attribution.empty())
    av_dict_set(&e.format->metadata, "copyright", header.attribution.c_str(), 0);

  // Camera: H.264 without frame reordering or look-ahead, so each frame's picture leaves the
  // encoder with the frame and every fragment holds whole frames.
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) return Fail(temp + ": neither an H.264 nor an MPEG-4 encoder is available");
  w->_codecName = codec->name;
  e.video = avcodec_alloc_context3(codec);
  e.video->width = Even(e.cameraSize.x);
  e.video->height = Even(e.cameraSize.y);
  e.video->pix_fmt = AV_PIX_FMT_YUV420P;
  e.video->color_range = AVCOL_RANGE_JPEG;  // the runtime's YUV is full range
  e.video->time_base = kMicroseconds;
  e.video->framerate = AVRational{options.framesPerSecond, 1};
  // One key picture per fragment, matching the intra picture that WriteFrame asks for at each
  // fragment's start.
  e.video->gop_size = w->_options.framesPerFragment;
  e.video->max_b_frames = 0;
  e.video->thread_count = 2;
  // MP4 keeps the codec's parameter sets in the track description instead of the stream. The flag
  // must be set before the encoder is opened, because that is when they are produced.
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (w->_codecName == "libx264") {
    av_opt_set(e.video->priv_data, "preset", "veryfast", 0);
    av_opt_set(e.video->priv_data, "tune", "zerolatency", 0);
    av_opt_set(e.video->priv_data, "crf", std::to_string(options.crf).c_str(), 0);
  } else {
    // A third of a bit per pixel: 640x480 at 30 frames per second gives 3,072,000 bits per second.
    // The cast makes the product 64-bit, so large images don't overflow an int.
    e.video->bit_rate = std::int64_t(e.video->width) * e.video->height * options.framesPerSecond / 3;
  }
  if ((rc = avcodec_open2(e.video, codec, nullptr)) < 0)
    return Fail(temp + ": cannot open the " + w->_codecName + " encoder (" + AvErrorText(rc) + ")");

  for (int t = 0; t < kDatasetTrackCount; ++t) {
    // The skipped track's entry in streams stays null, which is what WriteFrame tests before
    // writing surfaces.
    if (DatasetTrack(t) == DatasetTrack::Surface && !header.surfaces) continue;  // optional
    AVStream* s = avformat_new_stream(e.format, nullptr);
    if (!s) return Fail(temp + ": cannot add a track");
    e.streams[std::size_t(t)] = s;
    s->time_base = kMicroseconds;
    av_dict_set(&s->metadata, "handler_name", TrackName(DatasetTrack(t)), 0);
    e.lastPts[std::size_t(t)] = -1;
    AVCodecParameters* par = s->codecpar;
    switch (DatasetTrack(t)) {
      case DatasetTrack::Camera:
        // Copies the encoder's extradata too, so this has to come after avcodec_open2.
        avcodec_parameters_from_context(par, e.video);
        break;
      case DatasetTrack::Depth:
      case DatasetTrack::RawDepth:
      case DatasetTrack::Surface:
      case DatasetTrack::Confidence: {
        const bool confidence = DatasetTrack(t) == DatasetTrack::Confidence;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_PNG;
        par->width = sensors.depthSize.x;
        par->height = sensors.depthSize.y;
        // PNG stores 16-bit samples with the high byte first. These tracks have no codec context:
        // WriteFrame makes the PNG bytes itself and the muxer only stores them.
        par->format = confidence ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_GRAY16BE;
        break;
      }
      case DatasetTrack::Frames: {
        par->codec_type = AVMEDIA_TYPE_SUBTITLE;
        par->codec_id = AV_CODEC_ID_MOV_TEXT;
        const std::string extra = TimedTextExtradata();
        // Must come from FFmpeg's allocator, since the format context frees it along with the
        // stream. The zeroed padding is there for FFmpeg parsers that read a little past the end.
        par->extradata = static_cast<std::uint8_t*>(
            av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(par->extradata, extra.data(), extra.size());
        par->extradata_size = int(extra.size());
        break;
      }
      case DatasetTrack::Count: break;
    }
  }

  if ((rc = avio_open(&e.format->pb, temp.c_str(), AVIO_FLAG_WRITE)) < 0)
    return Fail(temp + ": cannot write (" + AvErrorText(rc) + ")");
  // Without use_metadata_tags the muxer would drop the dataset header, whose key is not one of the
  // standard MP4 tags. With frag_custom a fragment ends only when WriteFrame sends a null packet.
  AVDictionary* muxOptions = nullptr;
  // Fragments on request (one per key frame), readable from the start without an index.
  av_dict_set(&muxOptions, "movflags", "frag_custom+empty_moov+default_base_moof+use_metadata_tags", 0);
  rc = avformat_write_header(e.format, &muxOptions);
  av_dict_free(&muxOptions);
  if (rc < 0) {
    avio_closep(&e.format->pb);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return Fail(temp + ": cannot write the MP4 header (" + AvErrorText(rc) + ")");
  }
  avio_flush(e.format->pb);
  // Tells Finish that a trailer may be written, which FFmpeg allows only after a successful
  // header.
  e.headerWritten = true;
  e.frame = av_frame_alloc();
  e.frame->format = AV_PIX_FMT_YUV420P;
  e.frame->width = e.video->width;
  e.frame->height = e.video->height;
  e.frame->color_range = AVCOL_RANGE_JPEG;
  if (av_frame_get_buffer(e.frame, 0) < 0) return Fail(temp + ": out of memory");
  e.packet = av_packet_alloc();
  // Started last, because the worker uses the encoder without a lock. The raw pointer stays valid
  // when the unique_ptr is returned: ownership moves, the object does not.
  w->_worker = std::thread([raw = w.get()] { raw->Work(); });
  return w;
}

DatasetWriter::~DatasetWriter() {
  // A joinable worker means neither Finish nor Abort has run, so a writer that simply goes out of
  // scope still completes its file; the outcome is then lost.
  if (_worker.joinable()) {
    (void)Finish();
  } else if (!_finished && !_tempPath.empty()) {  // failed to open
    _encoder.reset();
    std::error_code ec;
    std::filesystem::remove(_tempPath, ec);
  }
}

// Success means the frame is queued, not written; a later write error shows up in the next Append,
// in Error or in Finish. When queueLimit frames are waiting, the caller blocks until the worker
// takes one or fails.
Result<void> DatasetWriter::Append(DatasetFrame frame) {
  std::unique_lock<std::mutex> lock(_mutex);
  if (!_error.empty()) return Fail(_error);
  if (_closing || _done) return Fail(_path + ": the recording is finished");
  _space.wait(lock, [&] {
    return int(_queue.size()) < _options.queueLimit || !_error.empty();
  });
  if (!_error.empty()) return Fail(_error);
  _queue.push_back(std::move(frame));
  _wake.notify_one();
  return {};
}

bool DatasetWriter::Failed() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return !_error.empty();
}

std::string DatasetWriter::Error() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _error;
}

std::int64_t DatasetWriter::FramesWritten() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _written;
}

// Keeps the first message, since later ones tend to follow from it. Queued frames are dropped, and
// a blocked Append is woken to return the error.
void DatasetWriter::SetError(const std::string& message) {
  std::lock_guard<std::mutex> lock(_mutex);
  if (_error.empty()) _error = message;
  _queue.clear();
  _space.notify_all();
}

void DatasetWriter::Work() {
  for (;;) {
    DatasetFrame frame;
    {
      std::unique_lock<std::mutex> lock(_mutex);
      // Closing alone does not end the loop: the worker returns only once the queue is empty, so
      // Finish still gets every queued frame written.
      _wake.wait(lock, [&] { return !_queue.empty() || _closing; });
      if (_queue.empty()) return;  // closing and drained
      frame = std::move(_queue.front());
      _queue.pop_front();
      _space.notify_all();
      if (!_error.empty()) continue;
    }
    // Runs without the lock, so callers can go on queueing while a frame is encoded.
    if (auto r = WriteFrame(frame); !r) {
      SetError(r.Error());
    } else {
      std::lock_guard<std::mutex> lock(_mutex);
      ++_written;
    }
  }
}

// Writes the images first and the record last, so that the record can list the camera and depth
// samples that really went into the file. A failure on the way returns before the record is
// written.
Result<void> DatasetWriter::WriteFrame(const DatasetFrame& in) {
  Encoder& e = *_encoder;
  if (!e.started) {
    e.started = true;
    e.firstNs = in.timestampNs;
  }
  // Each track's sample times run strictly forward, whatever the frames' clocks did.
  auto timeOf = [&](DatasetTrack track, std::int64_t ns) {
    std::int64_t& last = e.lastPts[std::size_t(track)];
    // With the first frame at 0, a frame 33,400,000 ns later gets 33400, and another with the same
    // timestamp gets 33401. A raw image taken before the first frame would come out negative, so
    // as its track's first sample it gets 0.
    last = std::max(last + 1, (ns - e.firstNs) / 1000);
    return last;
  };
  auto write = [&](DatasetTrack track, std::int64_t pts, const std::uint8_t* data,
                   std::size_t size, bool key) -> Result<void> {
    AVPacket* p = av_packet_alloc();
    if (!p || av_new_packet(p, int(size)) < 0) {
      av_packet_free(&p);
      return Fail(_tempPath + ": out of memory");
    }
    std::memcpy(p->data, data, size);
    p->stream_index = e.streams[std::size_t(track)]->index;
    p->pts = p->dts = pts;
    p->duration = e.frameDurationUs;
    if (key) p->flags |= AV_PKT_FLAG_KEY;
    // Writes the packet at once without taking it over, so it is freed here whether or not the
    // call succeeds.
    const int rc = av_write_frame(e.format, p);
    av_packet_free(&p);
    if (rc < 0)
      return Fail(_tempPath + ": writing the " + TrackName(track) + " track failed (" +
                  AvErrorText(rc) + ")");
    return {};
  };
  const bool fragmentStart = e.framesInFragment == 0;

  // A copy whose camera and depth are cleared, then put back once their samples are written. A
  // camera image of the wrong size is thus left out of the track and the record alike, without an
  // error.
  DatasetFrame record = in;  // what the file holds for this frame
  record.camera = nullptr;
  record.depth = nullptr;

  if (in.camera && in.camera->yuv.width == e.cameraSize.x && in.camera->yuv.height == e.cameraSize.y) {
    const YuvImage& yuv = in.camera->yuv;
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a buffer of its own before it is overwritten.
    if (av_frame_make_writable(e.frame) < 0) return Fail(_tempPath + ": out of memory");
    const int w = e.frame->width, h = e.frame->height;
    for (int y = 0; y < h; ++y) {  // odd sizes repeat their last row and column
      const std::uint8_t* src = yuv.Y() + std::size_t(std::min(y, yuv.height - 1)) * std::size_t(yuv.yRowStride);
      std::uint8_t* dst = e.frame->data[0] + std::size_t(y) * std::size_t(e.frame->linesize[0]);
      std::memcpy(dst, src, std::size_t(yuv.width));
      if (w > yuv.width) dst[w - 1] = dst[yuv.width - 1];
    }
    for (int r = 0; r < h / 2; ++r) {
      const std::uint8_t* vu = yuv.Vu() + std::size_t(std::min(r, yuv.height / 2 - 1)) * std::size_t(yuv.uvRowStride);
      std::uint8_t* u = e.frame->data[1] + std::size_t(r) * std::size_t(e.frame->linesize[1]);
      std::uint8_t* v = e.frame->data[2] + std::size_t(r) * std::size_t(e.frame->linesize[2]);
      const int chroma = std::max(1, yuv.width / 2);
      // The source interleaves chroma with V first, and the encoder wants separate planes. For a
      // width of 641 there are 320 source pairs and 321 output columns, so the last column repeats
      // pair 319.
      for (int c = 0; c < w / 2; ++c) {
        const int k = std::min(c, chroma - 1);
        v[c] = vu[k * 2];
        u[c] = vu[k * 2 + 1];
      }
    }
    e.frame->pts = timeOf(DatasetTrack::Camera, in.timestampNs);
    e.frame->pict_type = fragmentStart ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    int rc = avcodec_send_frame(e.video, e.frame);
    if (rc < 0) return Fail(_tempPath + ": encoding the camera image failed (" + AvErrorText(rc) + ")");
    while ((rc = avcodec_receive_packet(e.video, e.packet)) >= 0) {
      av_packet_rescale_ts(e.packet, e.video->time_base, e.streams[0]->time_base);
      e.packet->stream_index = e.streams[0]->index;
      rc = av_write_frame(e.format, e.packet);
      av_packet_unref(e.packet);
      if (rc < 0) return Fail(_tempPath + ": writing the camera track failed (" + AvErrorText(rc) + ")");
    }
    // EAGAIN is the normal way out of the loop: the encoder has no more packets until it gets
    // another picture.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
      return Fail(_tempPath + ": encoding the camera image failed (" + AvErrorText(rc) + ")");
    record.camera = in.camera;
  }

  auto writePng16 = [&](DatasetTrack track, const DepthImage16& image, std::int64_t ns) -> Result<void> {
    Image16 png(image.width, image.height);
    png.pixels = image.millimetres;
    auto bytes = EncodePng(png, 1);
    if (!bytes) return Fail(_tempPath + ": " + bytes.Error());
    return write(track, timeOf(track, ns), bytes->data(), bytes->size(), true);
  };
  if (in.depth && !in.depth->millimetres.empty()) {
    if (auto r = writePng16(DatasetTrack::Depth, *in.depth, in.timestampNs); !r) return r;
    record.depth = in.depth;
  }
  if (in.surfaces && e.streams[std::size_t(DatasetTrack::Surface)]) {
    Image16 png(in.surfaces->width, in.surfaces->height);
    png.pixels = in.surfaces->ids;
    auto bytes = EncodePng(png, 1);
    if (!bytes) return Fail(_tempPath + ": " + bytes.Error());
    const auto surface = DatasetTrack::Surface;
    if (auto r = write(surface, timeOf(surface, in.timestampNs), bytes->data(), bytes->size(), true); !r) return r;
    record.surfaces = in.surfaces;
  }
  // Raw depth and confidence are written together and from the same timestamp, so their sample
  // times stay equal and a reader can pair them.
  record.rawIsNew = in.hasRaw && in.rawIsNew && in.raw;
  if (record.rawIsNew) {
    if (auto r = writePng16(DatasetTrack::RawDepth, in.raw->depth, in.rawTimestampNs); !r) return r;
    const ConfidenceImage8& c = in.raw->confidence;
    Image8 png(c.width, c.height, 1);
    png.pixels = c.values;
    auto bytes = EncodePng(png, 1);
    if (!bytes) return Fail(_tempPath + ": " + bytes.Error());
    if (auto r = write(DatasetTrack::Confidence, timeOf(DatasetTrack::Confidence, in.rawTimestampNs),
                       bytes->data(), bytes->size(), true);
        !r)
      return r;
  }

  // The record: a timed-text sample, its length first.
  const std::string text = WriteFrameRecord(record);
  // The length prefix has 16 bits, high byte first: a record of 300 bytes starts with 1 and 44.
  if (text.size() > 0xffff) return Fail(_tempPath + ": a frame record is too long");
  std::string sample;
  sample.push_back(char(text.size() >> 8));
  sample.push_back(char(text.size() & 0xff));
  sample += text;
  if (auto r = write(DatasetTrack::Frames, timeOf(DatasetTrack::Frames, in.timestampNs),
                     reinterpret_cast<const std::uint8_t*>(sample.data()), sample.size(), true);
      !r)
    return r;

  if (++e.framesInFragment >= _options.framesPerFragment) {
    e.framesInFragment = 0;
    const int rc = av_write_frame(e.format, nullptr);  // closes the fragment
    if (rc < 0) return Fail(_tempPath + ": writing a fragment failed (" + AvErrorText(rc) + ")");
    avio_flush(e.format->pb);
    // Output is buffered, so a full disk may show only after the flush, as an error held by the
    // I/O context.
    if (e.format->pb->error < 0)
      return Fail(_tempPath + ": writing failed (" + AvErrorText(e.format->pb->error) + ")");
  }
  return {};
}

void DatasetWriter::Stop(bool finish) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_done) return;
    _closing = true;
    if (!finish) {
      _queue.clear();
      if (_error.empty()) _error = _path + ": the recording was stopped without finishing";
    }
    _wake.notify_all();
  }
  // Joined with the mutex released, because the worker needs it to finish its current frame and
  // see the closing flag.
  if (_worker.joinable()) _worker.join();
  std::lock_guard<std::mutex> lock(_mutex);
  _done = true;
}

Result<void> DatasetWriter::Finish() {
  // Once this returns the worker is gone, so the encoder can be used here without the lock.
  Stop(true);
  Encoder& e = *_encoder;
  std::string error = Error();
  if (error.empty() && e.headerWritten) {
    // Pictures still in the encoder, then the last fragment and the index.
    int rc = avcodec_send_frame(e.video, nullptr);
    // A null picture puts the encoder in draining mode, where end-of-file is the normal end. A
    // failed write also ends the loop and leaves its code in rc for the check below.
    while (rc >= 0 && (rc = avcodec_receive_packet(e.video, e.packet)) >= 0) {
      av_packet_rescale_ts(e.packet, e.video->time_base, e.streams[0]->time_base);
      e.packet->stream_index = e.streams[0]->index;
      rc = av_write_frame(e.format, e.packet);
      av_packet_unref(e.packet);
    }
    if (rc < 0 && rc != AVERROR_EOF && rc != AVERROR(EAGAIN))
      error = _tempPath + ": finishing the camera track failed (" + AvErrorText(rc) + ")";
    if (error.empty() && (rc = av_write_trailer(e.format)) < 0)
      error = _tempPath + ": cannot finish the file (" + AvErrorText(rc) + ")";
    e.headerWritten = false;
    if (error.empty() && e.format->pb) {
      avio_flush(e.format->pb);
      if (e.format->pb->error < 0) error = _tempPath + ": writing failed (" + AvErrorText(e.format->pb->error) + ")";
      // Closed here rather than by the Encoder's destructor, which could not report a failure.
      if (avio_closep(&e.format->pb) < 0 && error.empty()) error = _tempPath + ": closing failed";
    }
  }
  _encoder = std::make_unique<Encoder>();  // closes the file
  std::error_code ec;
  // Checked again: something else may have taken the name while the recording ran.
  if (auto target = CheckOutputFile(_path); error.empty() && !target) error = target.Error() + "; not replacing it";
  if (error.empty()) {
    // Replaces an existing target in one step, so a reader sees either the old file or the
    // complete new one.
    std::filesystem::rename(_tempPath, _path, ec);
    _finished = !ec;
    if (ec) error = "cannot move " + _tempPath + " to " + _path + ": " + ec.message();
  }
  // After any failure, including one from the worker, the partial file is deleted and the target
  // is left as it was.
  if (!error.empty()) {
    std::filesystem::remove(_tempPath, ec);
    std::lock_guard<std::mutex> lock(_mutex);
    if (_error.empty()) _error = error;
    return Fail(error);
  }
  return {};
}

// The frame being written is completed, since Stop waits for the worker, but no trailer follows
// and the partial file is deleted. Later Append calls fail with the message set by Stop.
void DatasetWriter::Abort() {
  Stop(false);
  _encoder = std::make_unique<Encoder>();
  std::error_code ec;
  std::filesystem::remove(_tempPath, ec);
}

}  // namespace kelvaron::vimbra
