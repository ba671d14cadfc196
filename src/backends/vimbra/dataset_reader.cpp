/*
 * Turns an MP4 file into whole dataset frames. Either opening function has the box check find how
 * much of the input is usable, puts a pair of read and seek callbacks behind an AVIOContext, and
 * lets Init find the header and the tracks. Read then looks at the oldest queued text record and
 * has Pull queue packets until the images that record names are there, after which Assemble pops,
 * checks and decodes them. Images are matched to records by order alone, so a frame must take
 * exactly one packet from each track it names. A failure sticks: later reads return the error
 * without touching the input again.
 */
#include "backends/vimbra/dataset_reader.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backends/vimbra/dataset_boxes.hpp"
#include "backends/vimbra/dataset_records.hpp"
#include "core/file_read.hpp"
#include "core/image.hpp"

namespace kelvaron::vimbra {
namespace {

// Adding 0.5 before the cast, which truncates, rounds to the nearest value, and the clamp comes
// first because converting a float outside the byte's range is undefined. So 28.6 becomes 29.1 and
// then 29, 254.8 is clamped to 255, and -3 gives 0.
std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// Rounds up to the next multiple: 641 with alignment 16 is 656 / 16 * 16 = 656. An alignment of 1
// or less means no padding, which also keeps a zero out of the division.
int AlignUp(int value, int alignment) {
  return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

// Bytes in memory behind an AVIOContext.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  // Stays between 0 and the size of `bytes`: Seek refuses other targets and Read moves on by no
  // more than what is left.
  std::int64_t position = 0;

  // Copies what is left, up to `size`. The end is reported as AVERROR_EOF, the code libavformat
  // expects there, not as a count of 0.
  static int Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* f = static_cast<MemoryFile*>(opaque);
    const std::int64_t left = std::int64_t(f->bytes.size()) - f->position;
    if (left <= 0) return AVERROR_EOF;
    const int n = int(std::min<std::int64_t>(left, size));
    std::memcpy(buffer, f->bytes.data() + f->position, std::size_t(n));
    f->position += n;
    return n;
  }
  // AVSEEK_SIZE asks for the length and must not move the position. AVSEEK_FORCE is only a hint
  // added to `whence`, so it is masked off before the cases are compared. A target equal to the
  // size is allowed, and the next Read then reports the end.
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(opaque);
    const std::int64_t size = std::int64_t(f->bytes.size());
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return size;
      case SEEK_SET: break;
      case SEEK_CUR: offset += f->position; break;
      case SEEK_END: offset += size; break;
      default: return -1;
    }
    if (offset < 0 || offset > size) return -1;
    f->position = offset;
    return offset;
  }
};

// A regular file behind an AVIOContext: opened by the caller (core/file_read.hpp), so that no
// FIFO or device reaches the demuxer, which would block on it or read it without end. Reads stop
// at `size`, where the box check says the readable part ends.
struct DescriptorFile {
  // Owned from the moment Open stores it here; the destructor closes it. -1 means none.
  int fd = -1;
  // Where Read and Seek see the end. It is 0 until the box check has run, so Read would report the
  // end at once before that; ReadAt takes no notice of it, as the check needs to read before the
  // size is known.
  std::int64_t size = 0;
  std::int64_t position = 0;
  ~DescriptorFile() {
    if (fd >= 0) ::close(fd);
  }

  // Fills the whole range or fails: a short read continues where it stopped, and the end of the
  // file inside the range counts as a failure. pread takes its own offset, so neither `position`
  // nor the descriptor's offset moves.
  bool ReadAt(std::int64_t offset, void* data, std::size_t n) const {
    auto* out = static_cast<std::uint8_t*>(data);
    while (n > 0) {
      const ssize_t got = ::pread(fd, out, n, offset);
      // A signal that interrupts the call is no read error, so the same range is tried again.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      offset += got;
      n -= std::size_t(got);
    }
    return true;
  }
  // Unlike ReadAt this may return fewer bytes than asked for, as the AVIOContext calls again for
  // the rest. The loop only repeats interrupted calls. A read of 0 bytes means the file now ends
  // before `size`, and is passed on as the end.
  static int Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* f = static_cast<DescriptorFile*>(opaque);
    const std::int64_t left = f->size - f->position;
    if (left <= 0) return AVERROR_EOF;
    for (;;) {
      const ssize_t n = ::pread(f->fd, buffer, std::size_t(std::min<std::int64_t>(left, size)), f->position);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return AVERROR(errno);
      if (n == 0) return AVERROR_EOF;
      f->position += n;
      return int(n);
    }
  }
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* f = static_cast<DescriptorFile*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return f->size;
      case SEEK_SET: break;
      case SEEK_CUR: offset += f->position; break;
      case SEEK_END: offset += f->size; break;
      default: return -1;
    }
    if (offset < 0 || offset > f->size) return -1;
    f->position = offset;
    return offset;
  }
};

}  // namespace

// Owns the FFmpeg objects and the byte source they read from. The destructor's body runs before
// the members are destroyed, so `memory` or `file` is still alive while the objects that point to
// it are freed.
struct DatasetReader::Demuxer {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  std::unique_ptr<MemoryFile> memory;
  std::unique_ptr<DescriptorFile> file;
  AVCodecContext* video = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // The dataset track for a stream index, -1 for a stream that is none. Init and Pull both leave
  // out streams from index 64 on, so the bound in both must match this size.
  int trackOfStream[64];
  // The reverse of trackOfStream; -1 marks a track the file lacks.
  int streamOfTrack[kDatasetTrackCount];

  Demuxer() {
    std::fill(std::begin(trackOfStream), std::end(trackOfStream), -1);
    std::fill(std::begin(streamOfTrack), std::end(streamOfTrack), -1);
  }
  // The format context goes before `io`, which its `pb` points to. libavformat does not free an
  // AVIOContext it was given, so that is done here, and the buffer is taken from `io` because
  // libavformat may have replaced the one first allocated. The FFmpeg calls accept null pointers,
  // so a demuxer that Init left half built is freed the same way.
  ~Demuxer() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&video);
    avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

// Defined here because the unique_ptr can only delete Demuxer where that type is complete.
DatasetReader::~DatasetReader() = default;

// The steps depend on their order: the descriptor gets its owner, the box check reads through it,
// the result becomes the size the demuxer may see, and only then does Init parse the file.
Result<std::unique_ptr<DatasetReader>> DatasetReader::Open(const std::string& path,
                                                           const Options& options) {
  auto fd = OpenRegularFile(path);
  if (!fd) return kelvaron::Fail(fd.Error());
  std::unique_ptr<DatasetReader> r(new DatasetReader());
  r->_path = path;
  r->_demuxer = std::make_unique<Demuxer>();
  Demuxer& d = *r->_demuxer;
  d.file = std::make_unique<DescriptorFile>();
  DescriptorFile& file = *d.file;
  // From here on each early return closes the descriptor through the reader's destructor.
  file.fd = *fd;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return kelvaron::Fail(path + ": cannot read (" + std::strerror(errno) + ")");
  auto usable = CheckDatasetBoxes(
      [&](std::int64_t offset, void* data, std::size_t n) { return file.ReadAt(offset, data, n); },
      std::int64_t(st.st_size));
  if (!usable) return kelvaron::Fail(path + ": " + usable.Error());
  // Must be set before Init, since with a size of 0 the demuxer would find an empty file.
  file.size = *usable;
  if (auto ok = r->AttachInput(d.file.get(), &DescriptorFile::Read, &DescriptorFile::Seek); !ok)
    return kelvaron::Fail(ok.Error());
  if (auto ok = r->Init(options); !ok) return kelvaron::Fail(ok.Error());
  return r;
}

// Takes the same path as Open, with a vector as the source and `name` in place of the path in
// messages.
Result<std::unique_ptr<DatasetReader>> DatasetReader::OpenBytes(std::vector<std::uint8_t> bytes,
                                                                const std::string& name,
                                                                const Options& options) {
  std::unique_ptr<DatasetReader> r(new DatasetReader());
  r->_path = name;
  r->_demuxer = std::make_unique<Demuxer>();
  Demuxer& d = *r->_demuxer;
  d.memory = std::make_unique<MemoryFile>();
  d.memory->bytes = std::move(bytes);
  // A reference to the vector the callbacks use, not a copy, so shortening it below changes what
  // the demuxer sees.
  std::vector<std::uint8_t>& held = d.memory->bytes;
  auto usable = CheckDatasetBoxes(
      [&](std::int64_t offset, void* data, std::size_t n) {
        // The sign is tested first, as a negative offset would turn into a huge number in the
        // unsigned sum.
        if (offset < 0 || std::uint64_t(offset) + n > held.size()) return false;
        std::memcpy(data, held.data() + offset, n);
        return true;
      },
      std::int64_t(held.size()));
  if (!usable) return kelvaron::Fail(name + ": " + usable.Error());
  // The callbacks take the file's size from the vector, so cutting it here does what `size` does
  // for a descriptor.
  held.resize(std::size_t(*usable));
  if (auto ok = r->AttachInput(d.memory.get(), &MemoryFile::Read, &MemoryFile::Seek); !ok)
    return kelvaron::Fail(ok.Error());
  if (auto ok = r->Init(options); !ok) return kelvaron::Fail(ok.Error());
  return r;
}

// `opaque` is kept as a raw pointer and handed to the callbacks on each call, so it must live as
// long as the AVIOContext; both callers pass an object that Demuxer owns.
Result<void> DatasetReader::AttachInput(void* opaque, int (*read)(void*, std::uint8_t*, int),
                                        std::int64_t (*seek)(void*, std::int64_t, int)) {
  Demuxer& d = *_demuxer;
  constexpr int kBuffer = 1 << 16;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
  // The 0 and the null write callback make the context read only.
  d.io = buffer ? avio_alloc_context(buffer, kBuffer, 0, opaque, read, nullptr, seek) : nullptr;
  if (!d.io) {
    // Without a context nobody else owns the buffer. If the buffer itself was not allocated,
    // freeing null does nothing.
    av_free(buffer);
    return kelvaron::Fail(_path + ": out of memory");
  }
  return {};
}

// Reads the header before looking for tracks, because the header decides whether the surface track
// is required. The decoder comes last, as it needs the camera stream's parameters.
Result<void> DatasetReader::Init(const Options& options) {
  _options = options;
  // The demuxer's complaints about cut-off files would only repeat what Read reports.
  if (av_log_get_level() > AV_LOG_FATAL) av_log_set_level(AV_LOG_FATAL);
  Demuxer& d = *_demuxer;
  d.format = avformat_alloc_context();
  if (!d.format) return kelvaron::Fail(_path + ": out of memory");
  // Setting `pb` before the open makes libavformat read through the callbacks, which is why the
  // open gets no file name.
  d.format->pb = d.io;
  // Naming the format skips probing, so the input is not tried as some other container.
  const AVInputFormat* mp4 = av_find_input_format("mp4");
  int rc = avformat_open_input(&d.format, nullptr, mp4, nullptr);
  if (rc < 0) {
    d.format = nullptr;  // freed by the failed open
    return kelvaron::Fail(_path + ": cannot open as an MP4 file (" + AvErrorText(rc) + ")");
  }
  const AVDictionaryEntry* tag = av_dict_get(d.format->metadata, kHeaderTag, nullptr, 0);
  if (!tag) return kelvaron::Fail(_path + ": not a Kelvaron dataset (no \"" + std::string(kHeaderTag) + "\" metadata)");
  auto header = ReadDatasetHeader(tag->value);
  if (!header) return kelvaron::Fail(_path + ": " + header.Error());
  _header = std::move(header).Value();

  _tracks.resize(kDatasetTrackCount);
  for (unsigned i = 0; i < d.format->nb_streams && i < 64; ++i) {
    const AVStream* s = d.format->streams[i];
    const AVDictionaryEntry* handler = av_dict_get(s->metadata, "handler_name", nullptr, 0);
    if (!handler) continue;
    for (int t = 0; t < kDatasetTrackCount; ++t) {
      // The first stream with a track's name wins. A second one with that name stays at -1, and
      // Pull drops its packets.
      if (std::strcmp(handler->value, TrackName(DatasetTrack(t))) != 0 || d.streamOfTrack[t] >= 0)
        continue;
      d.streamOfTrack[t] = int(i);
      d.trackOfStream[i] = t;
      DatasetTrackInfo& info = _tracks[std::size_t(t)];
      info.name = TrackName(DatasetTrack(t));
      info.codec = avcodec_get_name(s->codecpar->codec_id);
      info.width = s->codecpar->width;
      info.height = s->codecpar->height;
    }
  }
  // Only the surface track may be missing, and only when the header does not announce it.
  for (int t = 0; t < kDatasetTrackCount; ++t)
    if (d.streamOfTrack[t] < 0 && (DatasetTrack(t) != DatasetTrack::Surface || _header.surfaces))
      return kelvaron::Fail(_path + ": the dataset has no \"" + std::string(TrackName(DatasetTrack(t))) + "\" track");
  // Track 0 is taken as the camera track; a missing one has already ended in the loop above, so
  // the index is not -1 here.
  const AVStream* camera = d.format->streams[d.streamOfTrack[0]];
  const Vec2i cameraSize = _header.sensors.cameraSize;
  // A larger picture is accepted, since codecs work in whole blocks and may pad, for example 1080
  // rows to 1088. DecodeCamera keeps the top left part of the header's size.
  if (camera->codecpar->width < cameraSize.x || camera->codecpar->height < cameraSize.y)
    return kelvaron::Fail(_path + ": the camera track is " + std::to_string(camera->codecpar->width) +
                          " x " + std::to_string(camera->codecpar->height) + ", smaller than the header's camera");
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return kelvaron::Fail(_path + ": out of memory");
  // With images off `video` stays null, so DecodeCamera must not be called; Assemble tests the
  // same option.
  if (_options.decodeImages) {
    const AVCodec* codec = avcodec_find_decoder(camera->codecpar->codec_id);
    if (!codec) return kelvaron::Fail(_path + ": no decoder for the camera track's " + _tracks[0].codec);
    d.video = avcodec_alloc_context3(codec);
    // Brings over the codec's setup data from the container along with the size. Video in MP4
    // commonly keeps that data outside the packets, and could not be decoded without it.
    avcodec_parameters_to_context(d.video, camera->codecpar);
    // Frame threads would hold pictures back, and DecodeCamera treats a packet that gives no
    // picture as a failure.
    d.video->thread_count = 1;  // a picture out for every packet in
    d.video->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if ((rc = avcodec_open2(d.video, codec, nullptr)) < 0)
      return kelvaron::Fail(_path + ": cannot open the camera decoder (" + AvErrorText(rc) + ")");
  }
  return {};
}

// Hides the namespace's Fail inside this class, which is why the other methods write
// kelvaron::Fail for a Result. The number in the message counts from 0 and is that of the frame
// being read, as _framesRead goes up only after a frame is complete.
DatasetReader::Next DatasetReader::Fail(const std::string& track, const std::string& what) {
  _failed = true;
  _error = _path + ": track \"" + track + "\", frame " + std::to_string(_framesRead) + ": " + what;
  return Next::Error;
}

// Handles one packet. True means that reading may go on, not that something was queued: packets of
// other streams and fillers are dropped and still give true.
bool DatasetReader::Pull() {
  if (_eof || _failed) return false;
  Demuxer& d = *_demuxer;
  const int rc = av_read_frame(d.format, d.packet);
  // Invalid data, and any error once the input is at its end, are what a cut-off file looks like.
  // They count as the end, so the frames before the cut stay usable; other errors set _failed
  // below.
  if (rc == AVERROR_EOF || rc == AVERROR_INVALIDDATA || (rc < 0 && d.format->pb && avio_feof(d.format->pb))) {
    _eof = true;
    return false;
  }
  if (rc < 0) {
    _failed = true;
    _error = _path + ": reading failed after frame " + std::to_string(_framesRead) + " (" + AvErrorText(rc) + ")";
    return false;
  }
  const int stream = d.packet->stream_index;
  const int track = stream >= 0 && stream < 64 ? d.trackOfStream[stream] : -1;
  // A sample that runs past the end of the file is where the file was cut.
  if (d.packet->flags & AV_PKT_FLAG_CORRUPT) {
    av_packet_unref(d.packet);
    _eof = true;
    return false;
  }
  // Text tracks get empty samples between records where sample times leave gaps: no records.
  const bool filler = track == int(DatasetTrack::Frames) && d.packet->size >= 2 &&
                      d.packet->data[0] == 0 && d.packet->data[1] == 0;
  if (track >= 0 && !filler) {
    Packet p;
    // The bytes are copied because `packet` is used again for the next read, while a queued sample
    // may wait through many of them.
    p.data.assign(d.packet->data, d.packet->data + d.packet->size);
    p.pts = d.packet->pts;
    DatasetTrackInfo& info = _tracks[std::size_t(track)];
    ++info.samples;
    info.bytes += d.packet->size;
    _queues[track].push_back(std::move(p));
  }
  av_packet_unref(d.packet);
  return true;
}

bool DatasetReader::HasSurfaceTrack() const {
  return _demuxer->streamOfTrack[int(DatasetTrack::Surface)] >= 0;
}

// A queue that is not empty is enough: frames take their samples in order, so the front one
// belongs to the oldest record. Raw depth and confidence come as a pair, and only when the record
// marks the raw image as new; otherwise the frame shares the one read before.
bool DatasetReader::Ready(const DatasetFrame& record, bool camera, bool depth, bool surfaces) const {
  auto has = [&](DatasetTrack t) { return !_queues[int(t)].empty(); };
  if (surfaces && !has(DatasetTrack::Surface)) return false;
  if (camera && !has(DatasetTrack::Camera)) return false;
  if (depth && !has(DatasetTrack::Depth)) return false;
  if (record.hasRaw && record.rawIsNew && (!has(DatasetTrack::RawDepth) || !has(DatasetTrack::Confidence)))
    return false;
  return true;
}

// Sends one packet, expects one picture back, and crops it to the header's camera size. The result
// holds the picture twice, as YUV with padded rows and as tightly packed RGBA.
Result<std::shared_ptr<const CameraImages>> DatasetReader::DecodeCamera(const Packet& packet) {
  Demuxer& d = *_demuxer;
  AVPacket* p = av_packet_alloc();
  // av_new_packet adds the zeroed padding that decoders may read past the end of the data; the
  // queued vector has none.
  if (!p || av_new_packet(p, int(packet.data.size())) < 0) {
    av_packet_free(&p);
    return kelvaron::Fail("out of memory");
  }
  std::memcpy(p->data, packet.data.data(), packet.data.size());
  p->pts = p->dts = packet.pts;
  int rc = avcodec_send_packet(d.video, p);
  av_packet_free(&p);
  if (rc < 0) return kelvaron::Fail("the picture does not decode (" + AvErrorText(rc) + ")");
  // A decoder that asks for more input also lands in the error below, since a picture held back
  // would be paired with the wrong record.
  rc = avcodec_receive_frame(d.video, d.frame);
  if (rc < 0) return kelvaron::Fail("the picture does not decode (" + AvErrorText(rc) + ")");
  const Vec2i size = _header.sensors.cameraSize;
  AVFrame* f = d.frame;
  // The two formats share one plane layout, YUVJ420P being the full-range one. Others would make
  // the plane arithmetic below wrong.
  if (f->width < size.x || f->height < size.y ||
      (f->format != AV_PIX_FMT_YUV420P && f->format != AV_PIX_FMT_YUVJ420P)) {
    av_frame_unref(f);
    return kelvaron::Fail("the picture is not " + std::to_string(size.x) + " x " + std::to_string(size.y) + " YUV 4:2:0");
  }
  auto images = std::make_shared<CameraImages>();
  YuvImage& yuv = images->yuv;
  yuv.width = size.x;
  yuv.height = size.y;
  // With a width of 641 and an alignment of 16, a Y row takes 656 bytes. A chroma row holds 641 /
  // 2 = 320 pairs, so 640 bytes, which needs no padding.
  yuv.yRowStride = AlignUp(size.x, _header.sensors.rowAlignment);
  yuv.uvRowStride = AlignUp(size.x / 2 * 2, _header.sensors.rowAlignment);
  yuv.chromaOffset = std::size_t(yuv.yRowStride) * std::size_t(size.y);
  // 128 is neutral chroma. What the loop leaves unwritten, the row padding and the one row beyond
  // size.y / 2, keeps that value.
  yuv.buffer.assign(yuv.chromaOffset + std::size_t(yuv.uvRowStride) * std::size_t(size.y / 2 + 1), 128);
  RgbaImage& rgba = images->rgba;
  rgba.width = size.x;
  rgba.height = size.y;
  // The fill sets alpha to opaque; the loop writes only the other three channels.
  rgba.rgba.assign(std::size_t(size.x) * std::size_t(size.y) * 4, 255);
  for (int y = 0; y < size.y; ++y) {
    const std::uint8_t* ys = f->data[0] + std::size_t(y) * std::size_t(f->linesize[0]);
    const std::uint8_t* us = f->data[1] + std::size_t(y / 2) * std::size_t(f->linesize[1]);
    const std::uint8_t* vs = f->data[2] + std::size_t(y / 2) * std::size_t(f->linesize[2]);
    std::memcpy(yuv.Y() + std::size_t(y) * std::size_t(yuv.yRowStride), ys, std::size_t(size.x));
    // One chroma row serves two picture rows, so it is copied on the even ones. For a height of 5,
    // row 4 is even, but 4 / 2 = 2 is not below 5 / 2 = 2, so the odd last row adds none.
    if (y % 2 == 0 && y / 2 < size.y / 2) {
      std::uint8_t* vu = yuv.Vu() + std::size_t(y / 2) * std::size_t(yuv.uvRowStride);
      for (int c = 0; c < size.x / 2; ++c) {
        // V comes before U in each pair, while the decoder delivers them as separate planes.
        vu[c * 2] = vs[c];
        vu[c * 2 + 1] = us[c];
      }
    }
    std::uint8_t* out = rgba.rgba.data() + std::size_t(y) * std::size_t(size.x) * 4;
    for (int x = 0; x < size.x; ++x) {
      // Full-range BT.601, as the runtime's camera delivers it.
      const float Y = ys[x], U = float(us[x / 2]) - 128.0f, V = float(vs[x / 2]) - 128.0f;
      // With Y = 100, a U byte of 128 and a V byte of 228, U is 0 and V is 100. Red is 240.2 and
      // is stored as 240, green is 28.6 and is stored as 29, and blue stays 100.
      out[x * 4] = ToByte(Y + 1.402f * V);
      out[x * 4 + 1] = ToByte(Y - 0.344136f * U - 0.714136f * V);
      out[x * 4 + 2] = ToByte(Y + 1.772f * U);
    }
  }
  av_frame_unref(f);
  return std::shared_ptr<const CameraImages>(std::move(images));
}

// Besides checking, this keeps the state for later frames: the first frame sets _clockAtZeroNs,
// and a frame that passes becomes the previous one. The range tests come first because the sums
// and differences after them rely on bounded values.
std::string DatasetReader::CheckTimes(const DatasetFrame& f, std::int64_t pts) {
  // Far enough from the limits of the clock's type that offsets and differences cannot overflow.
  constexpr std::int64_t kFarthestNs = std::int64_t(1) << 61;
  // How far a frame's clock may stray from its sample's place in the file.
  constexpr std::int64_t kToleranceNs = 1'000'000'000;
  const std::string t = "timestamp " + std::to_string(f.timestampNs) + " ns";
  if (f.timestampNs < -kFarthestNs || f.timestampNs > kFarthestNs) return t + " is out of range";
  // A raw image may be long past (depth was unavailable for a while), never from the future.
  const std::string raw = "raw depth timestamp " + std::to_string(f.rawTimestampNs) + " ns";
  if (f.hasRaw && f.rawTimestampNs < -kFarthestNs) return raw + " is out of range";
  if (f.hasRaw && f.rawTimestampNs > f.timestampNs + kToleranceNs) return raw + " is after the frame's " + t;
  // Equal timestamps pass. The first frame is exempt, as _lastTimestampNs then holds no frame's
  // time and a clock may start below zero.
  if (_framesRead > 0 && f.timestampNs < _lastTimestampNs)
    return t + " is before the previous frame's (" + std::to_string(_lastTimestampNs) + " ns)";
  if (pts != AV_NOPTS_VALUE) {
    const AVStream* s = _demuxer->format->streams[_demuxer->streamOfTrack[int(DatasetTrack::Frames)]];
    // Turns the track's ticks into nanoseconds: 3000 ticks of 1/90000 s are 33,333,333 ns.
    const std::int64_t sampleNs = av_rescale_q(pts, s->time_base, AVRational{1, 1000000000});
    if (sampleNs < 0 || sampleNs > kFarthestNs) return "the record's sample time is out of range";
    // Ties the frames' clock to the file's time, so the first frame's own offset comes out as 0.
    if (_framesRead == 0) _clockAtZeroNs = f.timestampNs - sampleNs;
    // With _clockAtZeroNs at 5 s and a sample at 2 s, the timestamp 7.03 s is 0.03 s off and
    // passes, while 8.5 s is 1.5 s off and is refused.
    const std::int64_t offNs = (f.timestampNs - _clockAtZeroNs) - sampleNs;
    if (offNs < -kToleranceNs || offNs > kToleranceNs)
      return t + " lies " + std::to_string(double(offNs) / 1e9) +
             " s from its place in the recording (its sample is at " + std::to_string(double(sampleNs) / 1e9) + " s)";
  }
  _lastTimestampNs = f.timestampNs;
  return {};
}

// Needs Ready to have held for the front record, because the pops below do not test for an empty
// queue. The frame is built in a local, so the caller's `frame` keeps its old contents when
// something fails.
DatasetReader::Next DatasetReader::Assemble(DatasetFrame& frame) {
  Packet recordPacket = std::move(_queues[int(DatasetTrack::Frames)].front());
  _queues[int(DatasetTrack::Frames)].pop_front();
  const std::vector<std::uint8_t>& bytes = recordPacket.data;
  // The length is big-endian: 01 2C is 300, so the sample needs at least 302 bytes. Bytes after
  // the text are ignored.
  const std::size_t length = bytes.size() >= 2 ? (std::size_t(bytes[0]) << 8 | bytes[1]) : 0;
  if (bytes.size() < 2 || length + 2 > bytes.size())
    return Fail("frames", "the record's length does not match its sample");
  bool camera = false, depth = false, surfaces = false;
  auto record = ReadFrameRecord(std::string(bytes.begin() + 2, bytes.begin() + 2 + std::ptrdiff_t(length)), camera,
                                depth, surfaces);
  if (!record) return Fail("frames", record.Error());
  // A record may name a surface image in a file without that track; popping it would take from an
  // empty queue. Read masks the flag the same way.
  surfaces = surfaces && HasSurfaceTrack();
  DatasetFrame f = std::move(record).Value();
  if (const std::string why = CheckTimes(f, recordPacket.pts); !why.empty()) return Fail("frames", why);
  auto pop = [&](DatasetTrack t) {
    Packet p = std::move(_queues[int(t)].front());
    _queues[int(t)].pop_front();
    return p;
  };
  const Vec2i depthSize = _header.sensors.depthSize;
  // Fail stores the message and the comma then yields false, so callers only have to return
  // Next::Error.
  auto decode16 = [&](const Packet& p, DatasetTrack t, std::int64_t ns, DepthImage16& out) -> bool {
    auto png = DecodePng16(p.data);
    if (!png) return Fail(TrackName(t), png.Error()), false;
    if (png->width != depthSize.x || png->height != depthSize.y)
      return Fail(TrackName(t), "the image is " + std::to_string(png->width) + " x " +
                                    std::to_string(png->height) + ", the header says " +
                                    std::to_string(depthSize.x) + " x " + std::to_string(depthSize.y)),
             false;
    out.width = png->width;
    out.height = png->height;
    out.timestampNs = ns;
    out.millimetres = std::move(png->pixels);
    return true;
  };

  Packet cameraPacket, depthPacket, rawPacket, confidencePacket;
  // The packets are popped even when images are not decoded. Left in place, they would pile up and
  // Ready would take them for those of later frames.
  if (camera) cameraPacket = pop(DatasetTrack::Camera);
  if (depth) depthPacket = pop(DatasetTrack::Depth);
  const bool rawNew = f.hasRaw && f.rawIsNew;
  if (rawNew) {
    rawPacket = pop(DatasetTrack::RawDepth);
    confidencePacket = pop(DatasetTrack::Confidence);
  }
  Packet surfacePacket;
  if (surfaces) surfacePacket = pop(DatasetTrack::Surface);
  if (_options.decodeImages) {
    if (camera) {
      auto images = DecodeCamera(cameraPacket);
      if (!images) return Fail("camera", images.Error());
      f.camera = std::move(images).Value();
    }
    if (depth) {
      auto image = std::make_shared<DepthImage16>();
      if (!decode16(depthPacket, DatasetTrack::Depth, f.timestampNs, *image)) return Next::Error;
      f.depth = std::move(image);
    }
    if (rawNew) {
      auto raw = std::make_shared<RawDepthImages>();
      if (!decode16(rawPacket, DatasetTrack::RawDepth, f.rawTimestampNs, raw->depth)) return Next::Error;
      auto conf = DecodePng8(confidencePacket.data, 1);
      if (!conf) return Fail("confidence", conf.Error());
      if (conf->width != depthSize.x || conf->height != depthSize.y)
        return Fail("confidence", "the image is " + std::to_string(conf->width) + " x " +
                                      std::to_string(conf->height) + ", not the depth size");
      raw->confidence.width = conf->width;
      raw->confidence.height = conf->height;
      raw->confidence.timestampNs = f.rawTimestampNs;
      raw->confidence.values = std::move(conf->pixels);
      // Replaced only after both images decoded, so depth and confidence in _lastRaw belong
      // together. Frames without a new raw image share this object.
      _lastRaw = std::move(raw);
    }
    if (surfaces) {
      DepthImage16 decoded;
      // The ids are stored as a 16-bit PNG like depth, so the same decoder serves; `millimetres`
      // holds ids here.
      if (!decode16(surfacePacket, DatasetTrack::Surface, f.timestampNs, decoded)) return Next::Error;
      auto image = std::make_shared<SurfaceIdImage>();
      image->width = decoded.width;
      image->height = decoded.height;
      image->timestampNs = f.timestampNs;
      image->ids = std::move(decoded.millimetres);
      f.surfaces = std::move(image);
    }
    if (f.hasRaw) {
      f.raw = _lastRaw;
      if (!f.raw) f.hasRaw = false;  // names a raw image this reader never saw
    }
  }
  frame = std::move(f);
  // Counted last, since Fail and CheckTimes use the number as the index of the frame in progress.
  ++_framesRead;
  return Next::Frame;
}

// The record stays at the front of its queue while packets are pulled, and is parsed again on each
// round and once more in Assemble. After the end, another call finds Pull returning false at once
// and gives End again.
DatasetReader::Next DatasetReader::Read(DatasetFrame& frame) {
  if (_failed) return Next::Error;
  for (;;) {
    auto& records = _queues[int(DatasetTrack::Frames)];
    if (!records.empty()) {
      // Peek at the record to learn which images the frame needs.
      const std::vector<std::uint8_t>& bytes = records.front().data;
      const std::size_t length = bytes.size() >= 2 ? (std::size_t(bytes[0]) << 8 | bytes[1]) : 0;
      if (bytes.size() < 2 || length + 2 > bytes.size())
        return Fail("frames", "the record's length does not match its sample");
      bool camera = false, depth = false, surfaces = false;
      auto record = ReadFrameRecord(std::string(bytes.begin() + 2, bytes.begin() + 2 + std::ptrdiff_t(length)),
                                    camera, depth, surfaces);
      if (!record) return Fail("frames", record.Error());
      // Without the mask, a surface image that no track can deliver would make the loop read the
      // file to its end while waiting for it.
      if (Ready(*record, camera, depth, surfaces && HasSurfaceTrack())) return Assemble(frame);
    }
    if (!Pull()) break;
  }
  // Pull gives false both at the end and on an error, so the two are told apart here.
  if (_failed) return Next::Error;
  // A sample left over belongs to a frame that never became whole, such as a record whose depth
  // image was cut off.
  for (const auto& queue : _queues)
    if (!queue.empty()) _endedEarly = true;
  return Next::End;
}

// Gives -1 when the bytes do not open as a dataset. Otherwise it is the number of whole frames,
// also when an error stopped the reading, so 0 is a possible result.
std::int64_t ReadDatasetBytes(const std::uint8_t* data, std::size_t size) {
  auto reader = DatasetReader::OpenBytes(std::vector<std::uint8_t>(data, data + size), "input", {});
  if (!reader) return -1;
  DatasetFrame frame;
  while ((*reader)->Read(frame) == DatasetReader::Next::Frame) {}
  return (*reader)->FramesRead();
}

}  // namespace kelvaron::vimbra
