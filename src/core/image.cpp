/*
 * Converts between PNG data and 8-bit or 16-bit images in memory, and reads and writes such files.
 * Reading goes from ReadFile through Decode, which fills a ReadState, to an image that takes over
 * or unpacks its bytes. Writing checks the pixel count, lays out rows for Encode, and passes the
 * finished bytes to WriteFile. libpng errors jump back into Decode or Encode, which free the
 * libpng structs and return false with the message left in the state. The public functions turn
 * that into a failed Result.
 */
#include "core/image.hpp"

#include "core/file_read.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <utility>

namespace kelvaron {

namespace {

// 8192 x 8192 RGBA: far past any camera image or texture here, and it keeps a small file that
// claims a huge size from asking for gigabytes before its rows turn out to be missing.
constexpr std::size_t kMaxImageBytes = std::size_t{1} << 28;

// libpng reports errors by longjmp. Everything that the decoder and encoder fill lives in these
// state structs, owned by the caller, so that a jump never skips a C++ destructor and never
// leaves a local of the jumping function half-updated.
struct ReadState {
  // Borrowed, not copied: the caller's bytes must outlive the Decode call.
  std::span<const std::uint8_t> data;
  // Never passes data.size(), because ReadFromMemory checks before it advances. The unsigned
  // subtraction there relies on this.
  std::size_t offset = 0;
  char error[200] = {};
  int wantChannels = 0;  // 8-bit reads only; 0 keeps the file's layout
  bool sixteenBit = false;
  // Output.
  png_uint_32 width = 0, height = 0;
  int channels = 0, fileBitDepth = 0, fileColorType = 0;
  std::vector<std::uint8_t> bytes;  // rows as decoded; 16-bit samples big-endian
  // One pointer per row into `bytes`, so `bytes` must not be resized once these are set.
  std::vector<png_bytep> rows;
};

struct WriteState {
  char error[200] = {};
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows;
};

// Taking the array by reference keeps its size known, so sizeof gives 200 and a longer message is
// cut off and still terminated.
void SetError(char (&buffer)[200], const char* message) {
  std::snprintf(buffer, sizeof buffer, "%s", message);
}

// libpng requires that an error handler does not return. The message is copied first, then the
// jump lands at the setjmp in Decode or Encode.
void OnPngError(png_structp png, png_const_charp message) {
  SetError(*static_cast<char(*)[200]>(png_get_error_ptr(png)), message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // ancillary-chunk complaints are not fatal

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
  // Compares against what is left instead of adding to the offset, so a huge `count` cannot wrap
  // around. png_error does not return, so the copy below is not reached.
  if (s->data.size() - s->offset < count) png_error(png, "file is truncated");
  std::memcpy(out, s->data.data() + s->offset, count);
  s->offset += count;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
  auto* s = static_cast<WriteState*>(png_get_io_ptr(png));
  s->out.insert(s->out.end(), data, data + count);
}

void FlushMemory(png_structp) {}

const char* ColorTypeName(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      return "grey";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return "grey+alpha";
    case PNG_COLOR_TYPE_RGB:
      return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return "RGBA";
    case PNG_COLOR_TYPE_PALETTE:
      return "palette";
    default:
      return "unknown";
  }
}

// Asks libpng for the 8-bit layout that s.wantChannels names.
void SetEightBitTransforms(png_structp png, png_infop info, const ReadState& s) {
  png_set_expand(png);  // palette -> RGB, grey < 8 bits -> 8, tRNS -> alpha
  // Scales the whole 16-bit range to 8 bits, so 65535 becomes 255.
  if (s.fileBitDepth == 16) png_set_scale_16(png);
  if (s.wantChannels == 0) return;
  const int type = s.fileColorType;
  const bool colour = (type & PNG_COLOR_MASK_COLOR) != 0;
  // A tRNS chunk counts as alpha although the colour type does not show it, because the expansion
  // above turns it into a real alpha channel.
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  // Channel counts mean 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA. For a palette file read with 1
  // channel, `colour` is true and `wantColour` false, so it is reduced to grey.
  const bool wantColour = s.wantChannels >= 3;
  const bool wantAlpha = s.wantChannels == 2 || s.wantChannels == 4;
  if (wantColour && !colour) png_set_gray_to_rgb(png);
  // The 1 makes the conversion silent for pixels that are not grey; the negative weights choose
  // libpng's defaults.
  if (!wantColour && colour) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  // Added alpha is 255, fully opaque, and is placed after the colour samples.
  if (wantAlpha && !alpha) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  if (!wantAlpha && alpha) png_set_strip_alpha(png);
}

// Decodes s.data into s; on failure leaves the message in s.error.
bool Decode(ReadState& s) {
  // The length is tested first, since the signature check reads 8 bytes.
  if (s.data.size() < 8 || png_sig_cmp(s.data.data(), 0, 8) != 0) {
    SetError(s.error, "not a PNG file");
    return false;
  }
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, s.error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    SetError(s.error, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    SetError(s.error, "out of memory");
    return false;
  }
  // setjmp returns 0 when first called and non-zero when OnPngError jumps here, with the message
  // already in s.error. It must stand before the first libpng call that can read data or fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &s, ReadFromMemory);
  png_read_info(png, info);
  s.width = png_get_image_width(png, info);
  s.height = png_get_image_height(png, info);
  s.fileBitDepth = png_get_bit_depth(png, info);
  s.fileColorType = png_get_color_type(png, info);
  if (s.sixteenBit) {
    // Refused rather than converted, so the 16-bit samples are handed on exactly as stored.
    if (s.fileBitDepth != 16 || s.fileColorType != PNG_COLOR_TYPE_GRAY) {
      char message[200];
      std::snprintf(message, sizeof message, "expected a 16-bit grey PNG, found %d-bit %s",
                    s.fileBitDepth, ColorTypeName(s.fileColorType));
      png_error(png, message);
    }
  } else {
    SetEightBitTransforms(png, info, s);
  }
  png_set_interlace_handling(png);
  // Applies the transforms chosen above to `info`. The channel count and row size read below then
  // describe the decoded rows, not the file's own layout.
  png_read_update_info(png, info);
  s.channels = png_get_channels(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // Divides instead of multiplying, so the test itself cannot overflow. An 8192 x 8192 RGBA image
  // has 32768 bytes a row and just fits; with 8193 rows the limit per row falls to 32764 and it is
  // refused.
  if (rowBytes == 0 || s.height == 0 || rowBytes > kMaxImageBytes / s.height)
    png_error(png, "image is too large");
  bool allocated = true;
  try {
    s.bytes.resize(rowBytes * s.height);
    s.rows.resize(s.height);
  } catch (const std::bad_alloc&) {
    allocated = false;  // jump only once the handler has finished
  }
  if (!allocated) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < s.height; ++y) s.rows[y] = s.bytes.data() + rowBytes * y;
  png_read_image(png, s.rows.data());
  // Reads the chunks after the pixels too, so a file cut off after its image data still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Encodes rows of `data` (already in PNG sample order) into s.out.
bool Encode(WriteState& s, int width, int height, int colorType, int bitDepth,
            const std::uint8_t* data, std::size_t rowBytes, int compressionLevel) {
  // Expects s.rows to hold `height` entries already, and `data` to hold `height` rows of
  // `rowBytes` bytes.
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, s.error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    SetError(s.error, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    SetError(s.error, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &s, WriteToMemory, FlushMemory);
  // Out-of-range levels are pulled in: 12 becomes 9 and -1 becomes 0.
  png_set_compression_level(png, std::clamp(compressionLevel, 0, 9));
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // libpng takes non-const row pointers, but writing does not change the rows.
  for (int y = 0; y < height; ++y) s.rows[y] = const_cast<png_bytep>(data + rowBytes * y);
  png_write_image(png, s.rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

Result<std::vector<std::uint8_t>> EncodeRows(int width, int height, int colorType, int bitDepth,
                                             const std::uint8_t* data, std::size_t rowBytes,
                                             int compressionLevel) {
  WriteState s;
  // Sized here, outside Encode, so that the vector is owned by a frame the error jump does not
  // skip.
  s.rows.resize(static_cast<std::size_t>(height));
  if (!Encode(s, width, height, colorType, bitDepth, data, rowBytes, compressionLevel))
    return Fail(std::string("cannot encode PNG: ") + s.error);
  return std::move(s.out);
}

std::string SystemError() {
  return std::strerror(errno);
}

// Only regular files: a device or a FIFO named as an image would be read without end or block.
Result<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
  auto read = ReadRegularFile(path);
  if (!read) return Fail(read.Error());
  return std::vector<std::uint8_t>(read->begin(), read->end());
}

Result<void> WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Cleared so that a stream failure which sets no errno is not explained by an older, unrelated
  // error.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Fail("cannot create " + path + ": " + SystemError());
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the check below also catches errors that show up
  // only then, such as a full disk.
  out.close();
  if (!out) {
    // Taken before std::remove, which can change errno.
    const std::string why = SystemError();
    std::remove(path.c_str());  // no empty or cut-off file is left behind
    return Fail("cannot write " + path + ": " + why);
  }
  return {};
}

// Puts the path before decoder messages, which do not know it. Errors from ReadFile already name
// the file and so do not pass through here.
template <typename T>
Result<T> WithPath(const std::string& path, Result<T> result) {
  if (result) return result;
  return Fail(path + ": " + result.Error());
}

std::string SizeError(const char* what, int width, int height, std::size_t have, std::size_t want) {
  return std::string("cannot encode ") + what + " " + std::to_string(width) + "x" +
         std::to_string(height) + ": " + std::to_string(have) + " samples, expected " +
         std::to_string(want);
}

template <typename Image>
void FlipImageRows(Image& image, std::size_t rowSamples) {
  // Swaps from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places and row 2 stays; an
  // image of 0 or 1 rows is left alone.
  for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
    auto a = image.pixels.begin() + static_cast<std::ptrdiff_t>(rowSamples * top);
    auto b = image.pixels.begin() + static_cast<std::ptrdiff_t>(rowSamples * bottom);
    std::swap_ranges(a, a + static_cast<std::ptrdiff_t>(rowSamples), b);
  }
}

}  // namespace

// The pixel count uses the corrected members, not the arguments, so they must be initialised
// before `pixels`. For example (4, -1, 7) gives width 4, height 0, 4 channels and no pixels.
Image8::Image8(int _width, int _height, int _channels)
    : width(std::max(_width, 0)),
      height(std::max(_height, 0)),
      channels(std::clamp(_channels, 1, 4)),
      pixels(static_cast<std::size_t>(width) * height * channels, 0) {}

Image16::Image16(int _width, int _height)
    : width(std::max(_width, 0)),
      height(std::max(_height, 0)),
      pixels(static_cast<std::size_t>(width) * height, 0) {}

void Image8::FlipRows() {
  FlipImageRows(*this, static_cast<std::size_t>(width) * channels);
}
void Image16::FlipRows() {
  FlipImageRows(*this, static_cast<std::size_t>(width));
}

// `channels` 0 keeps the file's layout, with palettes and low bit depths still expanded to 8 bits;
// 1 to 4 force that many.
Result<Image8> DecodePng8(std::span<const std::uint8_t> bytes, int channels) {
  if (channels < 0 || channels > 4)
    return Fail("cannot decode PNG into " + std::to_string(channels) + " channels");
  ReadState s;
  s.data = bytes;
  s.wantChannels = channels;
  if (!Decode(s)) return Fail(std::string("invalid PNG: ") + s.error);
  Image8 image;
  image.width = static_cast<int>(s.width);
  image.height = static_cast<int>(s.height);
  image.channels = s.channels;
  // Decoded 8-bit rows are packed without padding, which is the image's own layout, so the buffer
  // is moved and not copied.
  image.pixels = std::move(s.bytes);
  return image;
}

Result<Image16> DecodePng16(std::span<const std::uint8_t> bytes) {
  ReadState s;
  s.data = bytes;
  s.sixteenBit = true;
  if (!Decode(s)) return Fail(std::string("invalid PNG: ") + s.error);
  Image16 image(static_cast<int>(s.width), static_cast<int>(s.height));
  // PNG stores the high byte first: 0x12, 0x34 becomes 0x1234, whatever the machine's byte order.
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<std::uint16_t>(s.bytes[2 * i] << 8 | s.bytes[2 * i + 1]);
  return image;
}

Result<Image8> ReadPng8(const std::string& path, int channels) {
  auto bytes = ReadFile(path);
  if (!bytes) return Fail(bytes.Error());
  return WithPath(path, DecodePng8(*bytes, channels));
}

Result<Image16> ReadPng16(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return Fail(bytes.Error());
  return WithPath(path, DecodePng16(*bytes));
}

Result<std::vector<std::uint8_t>> EncodePng(const Image8& image, int compressionLevel) {
  // Indexed by channels - 1, so the range check below must come before the lookup.
  static constexpr int kColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                        PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  if (image.Empty()) return Fail("cannot encode an empty image as PNG");
  if (image.channels < 1 || image.channels > 4)
    return Fail("cannot encode a " + std::to_string(image.channels) + "-channel image as PNG");
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * image.channels;
  const std::size_t want = rowBytes * image.height;
  // Encode reads rowBytes * height bytes without checking, so a buffer of another size must be
  // stopped here.
  if (image.pixels.size() != want)
    return Fail(SizeError("image", image.width, image.height, image.pixels.size(), want));
  return EncodeRows(image.width, image.height, kColorTypes[image.channels - 1], 8,
                    image.pixels.data(), rowBytes, compressionLevel);
}

Result<std::vector<std::uint8_t>> EncodePng(const Image16& image, int compressionLevel) {
  if (image.Empty()) return Fail("cannot encode an empty image as PNG");
  const std::size_t want = static_cast<std::size_t>(image.width) * image.height;
  if (image.pixels.size() != want)
    return Fail(SizeError("16-bit image", image.width, image.height, image.pixels.size(), want));
  std::vector<std::uint8_t> bigEndian(want * 2);
  for (std::size_t i = 0; i < want; ++i) {
    // The reverse of DecodePng16: 0x1234 is written as 0x12, then 0x34.
    bigEndian[2 * i] = static_cast<std::uint8_t>(image.pixels[i] >> 8);
    bigEndian[2 * i + 1] = static_cast<std::uint8_t>(image.pixels[i] & 0xff);
  }
  return EncodeRows(image.width, image.height, PNG_COLOR_TYPE_GRAY, 16, bigEndian.data(),
                    static_cast<std::size_t>(image.width) * 2, compressionLevel);
}

Result<void> WritePng(const std::string& path, const Image8& image, int compressionLevel) {
  // Encoding finishes before the file is opened, so an image that cannot be encoded leaves an
  // existing file at `path` untouched.
  auto bytes = EncodePng(image, compressionLevel);
  if (!bytes) return Fail(path + ": " + bytes.Error());
  return WriteFile(path, *bytes);
}

Result<void> WritePng(const std::string& path, const Image16& image, int compressionLevel) {
  auto bytes = EncodePng(image, compressionLevel);
  if (!bytes) return Fail(path + ": " + bytes.Error());
  return WriteFile(path, *bytes);
}

}  // namespace kelvaron
