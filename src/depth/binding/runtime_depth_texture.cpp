/*
 * Copies the current frame's 16-bit depth image into an RGB565 texture, resizing it when needed.
 * All checks on the image come before the first write, so a false result leaves an existing
 * texture with its former size and contents.
 */
#include "depth/binding/runtime_depth_texture.hpp"

#include <cstring>
#include <vector>

#include "platform/ar/ar_frame.hpp"

namespace kelvaron {

bool LoadDepthImageIntoTexture(const ArCpuImage& image, Texture2D& texture) {
  if (!image.Valid() || image.PlaneCount() < 1) return false;
  const int width = image.Width();
  const int height = image.Height();
  const ArImagePlane plane = image.Plane(0);
  if (width <= 0 || height <= 0 || plane.Data == nullptr || plane.PixelStride != 2) return false;
  // The last row needs no padding: 160 x 90 pixels with a row stride of 384 need 384 * 89 + 320 =
  // 34496 bytes. The sum is done in long long so that large strides cannot overflow int.
  const long long needed = static_cast<long long>(plane.RowStride) * (height - 1) + width * 2LL;
  if (plane.RowStride < width * 2 || plane.DataLength < needed) return false;

  // Reinitialized on a mismatch only, so frames of a steady size reuse the same texture storage.
  if (texture.Width() != width || texture.Height() != height ||
      texture.Format() != TextureFormat::RGB565 || texture.HasMipmaps())
    texture.Reinitialize(width, height, TextureFormat::RGB565, false);

  // Rows may be padded; the texture wants them packed.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 2;
  if (plane.RowStride == width * 2) {
    texture.LoadRawTextureData(plane.Data, rowBytes * static_cast<std::size_t>(height));
  } else {
    std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(height));
    // Steps by RowStride in the source but by rowBytes in the target, which drops the padding at
    // each row's end.
    for (int y = 0; y < height; ++y)
      std::memcpy(packed.data() + rowBytes * static_cast<std::size_t>(y),
                  plane.Data + static_cast<std::ptrdiff_t>(plane.RowStride) * y, rowBytes);
    texture.LoadRawTextureData(packed.data(), packed.size());
  }
  texture.Apply();
  return true;
}

bool UpdateRuntimeDepthTexture(const IArFrame& frame, RuntimeDepthKind kind,
                               std::shared_ptr<Texture2D>& texture) {
  ArCpuImage image =
      kind == RuntimeDepthKind::Depth ? frame.AcquireDepthImage() : frame.AcquireRawDepthImage();
  // Checked before the texture is created, so a frame without depth leaves a null pointer null.
  if (!image.Valid()) return false;
  // The 2 x 2 size is provisional; the load below resizes it to the image.
  if (!texture) texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB565, false);
  return LoadDepthImageIntoTexture(image, *texture);
}

}  // namespace kelvaron
