/*
 * Encodes RGBA images into a fragmented MP4 through FFmpeg. Open sets up the muxer, the encoder,
 * the output file and then the reusable frame and scaler, and marks the writer open only as its
 * last step. Write converts an image into that frame, directly or through FitInto, stamps it with
 * the frame number and sends it to the encoder; Drain then moves finished packets into the file.
 * Close flushes the encoder through the same Drain, writes the trailer and frees the state.
 */
#include "backends/gl/video_writer.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "core/file_read.hpp"

namespace kelvaron {
namespace {
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}
}  // namespace

struct VideoWriter::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  // For frames of another size (the screen turned): scaled to fit, letterboxed.
  SwsContext* fitScaler = nullptr;
  int fitWidth = 0, fitHeight = 0;
  bool headerWritten = false;

  // Also runs on a half-built state when Open fails: the FFmpeg free functions accept null. The
  // output is closed before the format context that points to it is freed.
  ~State() {
    sws_freeContext(scaler);
    sws_freeContext(fitScaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

Result<std::unique_ptr<VideoWriter>> VideoWriter::Open(const std::string& path, int width,
                                                       int height, int framesPerSecond) {
  if (width < 2 || height < 2) return Fail(path + ": video frames must be at least 2 x 2");
  // The encoders' statistics are noise in a run's log; errors still show.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  std::unique_ptr<VideoWriter> w(new VideoWriter());
  w->_closed = true;  // until the file is fully set up: nothing to finish on failure
  w->_state = std::make_unique<State>();
  State& s = *w->_state;
  w->_path = path;
  w->_sourceWidth = width;
  w->_sourceHeight = height;
  // Clearing the lowest bit rounds down to even, 1281 to 1280, since 4:2:0 chroma has one sample
  // per 2 x 2 pixels.
  w->_width = width & ~1;
  w->_height = height & ~1;

  int rc = avformat_alloc_output_context2(&s.format, nullptr, "mp4", path.c_str());
  if (rc < 0 || !s.format) return Fail(path + ": cannot create an MP4 file (" + AvError(rc) + ")");
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) return Fail(path + ": neither an H.264 nor an MPEG-4 encoder is available");
  w->_codec = codec->name;

  s.stream = avformat_new_stream(s.format, nullptr);
  s.codec = avcodec_alloc_context3(codec);
  s.codec->width = w->_width;
  s.codec->height = w->_height;
  s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one frame, so the frame number serves as the timestamp: at 30 frames per second,
  // frame 45 shows at 1.5 s.
  s.codec->time_base = AVRational{1, framesPerSecond};
  s.codec->framerate = AVRational{framesPerSecond, 1};
  s.codec->gop_size = framesPerSecond;
  // Some containers keep the codec's parameter sets in the file header. The flag has to be set
  // before the encoder opens, which is when it produces them.
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (w->_codec == "libx264") {
    av_opt_set(s.codec->priv_data, "preset", "veryfast", 0);
    av_opt_set(s.codec->priv_data, "crf", "20", 0);
  } else {
    // A quarter of a bit per pixel: 1280 x 720 at 30 frames per second gives 6,912,000 bits per
    // second. The cast comes first so the product is computed in 64 bits.
    s.codec->bit_rate = static_cast<int64_t>(w->_width) * w->_height * framesPerSecond / 4;
  }
  if ((rc = avcodec_open2(s.codec, codec, nullptr)) < 0)
    return Fail(path + ": cannot open the " + w->_codec + " encoder (" + AvError(rc) + ")");
  // Copied after opening, when the context also holds the encoder's extra data for the header.
  avcodec_parameters_from_context(s.stream->codecpar, s.codec);
  s.stream->time_base = s.codec->time_base;

  // Written in place: into a device or a FIFO that would block, lose the video or hang the run.
  if (auto target = CheckOutputFile(path); !target) return Fail(target.Error() + "; not writing into it");
  // Opening for writing truncates an existing file. The encoder is already open by now, so an
  // encoder failure leaves the old file as it was.
  if ((rc = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
    return Fail(path + ": cannot write (" + AvError(rc) + ")");
  // Fragmented MP4: the index goes at the front and every keyframe (one a second) starts a
  // fragment, so a run that is killed leaves a file that plays up to its last fragment.
  s.format->flush_packets = 1;  // what is muxed reaches the file at once, not at exit
  AVDictionary* muxing = nullptr;
  av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  rc = avformat_write_header(s.format, &muxing);
  // The muxer leaves options it did not use in the dictionary; freeing it ahead of the check
  // covers the failure path too.
  av_dict_free(&muxing);
  if (rc < 0) return Fail(path + ": cannot write the MP4 header (" + AvError(rc) + ")");
  // Tells Close that a trailer may be written, which FFmpeg allows only after a successful header.
  s.headerWritten = true;

  s.frame = av_frame_alloc();
  s.frame->format = AV_PIX_FMT_YUV420P;
  s.frame->width = w->_width;
  s.frame->height = w->_height;
  av_frame_get_buffer(s.frame, 0);
  s.packet = av_packet_alloc();
  s.scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, w->_width, w->_height,
                            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) return Fail(path + ": cannot convert RGBA to YUV");
  // From here on there is a file to finish, and the destructor will call Close if nobody else
  // does.
  w->_closed = false;
  return w;
}

VideoWriter::~VideoWriter() {
  if (!_closed) (void)Close();
}

Result<void> VideoWriter::Write(const Image8& image) {
  if (_closed) return Fail(_path + ": the video is closed");
  if (image.channels != 4 || image.Empty())
    return Fail(_path + ": frames must be RGBA, got " + std::to_string(image.channels) +
                " channels");
  State& s = *_state;
  // The encoder may still hold a reference to the buffer of an earlier frame. This gives the frame
  // a new buffer in that case, so the conversion below cannot overwrite a picture still being
  // encoded.
  av_frame_make_writable(s.frame);
  const std::uint8_t* planes[1] = {image.pixels.data()};
  const int strides[1] = {image.width * 4};
  if (image.width == _sourceWidth && image.height == _sourceHeight) {
    sws_scale(s.scaler, planes, strides, 0, image.height, s.frame->data, s.frame->linesize);
  } else {
    FitInto(image);
  }
  s.frame->pts = _frames++;
  int rc = avcodec_send_frame(s.codec, s.frame);
  if (rc < 0) return Fail(_path + ": encoding failed (" + AvError(rc) + ")");
  return Drain(false);
}

// Scales by the tighter of the two ratios, up or down, so the whole image fits. A 720 x 1280 image
// in a 1280 x 720 video has scale min(1.78, 0.5625) = 0.5625, giving 405 x 720, rounded to 404 x
// 720, with x0 = 438 and y0 = 0.
void VideoWriter::FitInto(const Image8& image) {
  State& s = *_state;
  const double scale = std::min(static_cast<double>(_width) / image.width,
                                static_cast<double>(_height) / image.height);
  const int w = std::max(2, static_cast<int>(image.width * scale) & ~1);
  const int h = std::max(2, static_cast<int>(image.height * scale) & ~1);
  // The target size follows from the image size and the fixed video size, so the image size alone
  // tells whether the cached scaler still fits.
  if (!s.fitScaler || s.fitWidth != image.width || s.fitHeight != image.height) {
    sws_freeContext(s.fitScaler);
    s.fitScaler = sws_getContext(image.width, image.height, AV_PIX_FMT_RGBA, w, h,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    s.fitWidth = image.width;
    s.fitHeight = image.height;
  }
  // Black borders, then the picture centred (offsets even, so chroma lines up).
  for (int y = 0; y < _height; ++y) std::memset(s.frame->data[0] + y * s.frame->linesize[0], 16, _width);
  // Both chroma planes are half as wide and high as the picture, and 128 is their colourless
  // value. The whole frame is repainted because it still holds the previous picture.
  for (int p = 1; p <= 2; ++p)
    for (int y = 0; y < _height / 2; ++y)
      std::memset(s.frame->data[p] + y * s.frame->linesize[p], 128, _width / 2);
  const int x0 = ((_width - w) / 2) & ~1, y0 = ((_height - h) / 2) & ~1;
  // Start of the picture in each plane, with offsets halved for chroma. The scaler gets the full
  // frame's line sizes, so each row lands below the last one inside the borders.
  std::uint8_t* dst[3] = {s.frame->data[0] + y0 * s.frame->linesize[0] + x0,
                          s.frame->data[1] + (y0 / 2) * s.frame->linesize[1] + x0 / 2,
                          s.frame->data[2] + (y0 / 2) * s.frame->linesize[2] + x0 / 2};
  const std::uint8_t* planes[1] = {image.pixels.data()};
  const int strides[1] = {image.width * 4};
  sws_scale(s.fitScaler, planes, strides, 0, image.height, dst, s.frame->linesize);
}

Result<void> VideoWriter::Drain(bool flush) {
  State& s = *_state;
  for (;;) {
    int rc = avcodec_receive_packet(s.codec, s.packet);
    // EAGAIN means the encoder wants more frames before it gives another packet, EOF that a
    // flushed encoder is empty. Both are a normal end.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
    if (rc < 0) return Fail(_path + ": encoding failed (" + AvError(rc) + ")");
    // The muxer may replace the stream's time base when it writes the header. With 1/15360 there,
    // tick 3 of 1/30 becomes 1536.
    av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
    s.packet->stream_index = s.stream->index;
    rc = av_interleaved_write_frame(s.format, s.packet);
    // Writes are buffered: a full disk shows in the output's error as the buffer goes out.
    if (rc >= 0 && s.format->pb && s.format->pb->error < 0) rc = s.format->pb->error;
    if (rc < 0) return Fail(_path + ": writing failed (" + AvError(rc) + ")");
    (void)flush;
  }
}

Result<void> VideoWriter::Close() {
  if (_closed) return {};
  // Set before any work, so a second Close, or the destructor after a failed one, does not finish
  // the file twice.
  _closed = true;
  State& s = *_state;
  // A null frame tells the encoder that no more input comes, so Drain receives the packets it held
  // back.
  avcodec_send_frame(s.codec, nullptr);
  Result<void> drained = Drain(true);
  if (s.headerWritten) {
    int rc = av_write_trailer(s.format);
    if (rc >= 0 && s.format->pb) {
      avio_flush(s.format->pb);
      if (s.format->pb->error < 0) rc = s.format->pb->error;
    }
    // The trailer is attempted even when draining failed, but the first error is the one reported.
    if (rc < 0 && drained) drained = Fail(_path + ": cannot finish the file (" + AvError(rc) + ")");
  }
  _state.reset();
  return drained;
}

}  // namespace kelvaron
