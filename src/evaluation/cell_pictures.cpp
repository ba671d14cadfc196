/*
 * Makes the small pictures of a judged frame and converts bytes to and from base64 text.
 * CameraPicture drops the alpha channel and shrinks the result through ScaledToWidth, while
 * DepthErrorPicture keeps the depth view's own size. Missing input gives an empty image rather
 * than an error; only FromBase64 reports a failure.
 */
#include "evaluation/cell_pictures.hpp"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/base64.h>
}

#include "backends/vimbra/camera_image_renderer.hpp"
#include "shared/color_ramp_generator.hpp"
#include "evaluation/depth_view.hpp"

namespace kelvaron::evaluation {

Image8 ScaledToWidth(const Image8& image, int width) {
  if (image.Empty() || image.width <= width) return image;
  // Integer division can reach 0 for very flat images: 1000x2 scaled to 200 gives 0, raised to 1.
  const int height = std::max(1, image.height * width / image.width);
  Image8 out(width, height, image.channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Each output pixel averages a block of whole source pixels. From 640 to 200 wide, x = 0
      // covers columns 0 to 2 and x = 4 covers 12 to 15, so block sizes vary and the sum is
      // divided by the actual area.
      const int x0 = x * image.width / width, x1 = std::max(x0 + 1, (x + 1) * image.width / width);
      const int y0 = y * image.height / height, y1 = std::max(y0 + 1, (y + 1) * image.height / height);
      for (int c = 0; c < image.channels; ++c) {
        int sum = 0;
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx) sum += image.At(sx, sy, c);
        out.At(x, y, c) = std::uint8_t(sum / ((x1 - x0) * (y1 - y0)));
      }
    }
  return out;
}

Image8 CameraPicture(const vimbra::VimbraFrame& frame, int width) {
  const auto camera = frame.Camera();
  if (!camera || camera->rgba.width <= 0) return {};
  const vimbra::RgbaImage& rgba = camera->rgba;
  Image8 rgb(rgba.width, rgba.height, 3);
  for (int y = 0; y < rgba.height; ++y)
    for (int x = 0; x < rgba.width; ++x)
      for (int c = 0; c < 3; ++c)
        rgb.At(x, y, c) = rgba.rgba[(std::size_t(y) * std::size_t(rgba.width) + std::size_t(x)) * 4 + std::size_t(c)];
  return ScaledToWidth(rgb, width);
}

Image8 DepthErrorPicture(const JudgedFrame& frame) {
  const DepthView view(frame);
  if (!view.Ok()) return {};
  Image8 out(view.Width(), view.Height(), 3);
  for (int y = 0; y < view.Height(); ++y)
    for (int x = 0; x < view.Width(); ++x) {
      const auto truth = view.Truth(x, y);
      const float m = view.Metres(x, y);
      unsigned char rgb[3] = {255, 255, 255};
      // Tested before the depth, so a pixel without a true surface is grey even if it has a
      // measured depth.
      if (!truth.hit) {
        rgb[0] = rgb[1] = rgb[2] = 128;
      } else if (m > 0) {
        // The ramp runs from red at 0 to blue at 1.
        ColorRampGenerator::TurboBytes(1.0f - std::min(1.0f, std::abs(m - truth.depth) / 0.10f), rgb);
      }
      for (int c = 0; c < 3; ++c) out.At(x, y, c) = rgb[c];
    }
  return out;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  // The size macro counts the terminating zero, which the resize below cuts off: 3 bytes need 5
  // characters here and leave 4.
  std::string text(AV_BASE64_SIZE(bytes.size()), '\0');
  if (!av_base64_encode(text.data(), int(text.size()), bytes.data(), int(bytes.size()))) return {};
  text.resize(text.find('\0'));
  return text;
}

Result<std::vector<std::uint8_t>> FromBase64(const std::string& text) {
  // An upper bound, as padding decodes to nothing: "QQ==" reserves 4 bytes and is cut to the 1
  // decoded.
  std::vector<std::uint8_t> bytes(AV_BASE64_DECODE_SIZE(text.size()) + 1);
  const int n = av_base64_decode(bytes.data(), text.c_str(), int(bytes.size()));
  if (n < 0) return Fail("not base64");
  bytes.resize(std::size_t(n));
  return bytes;
}

}  // namespace kelvaron::evaluation
