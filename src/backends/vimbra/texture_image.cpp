/*
 * Loads a PNG into linear colour texels with their mean, and samples them with bilinear filtering
 * and wrap-around. The loader fills width, height, texels and mean together, and sampling relies
 * on the texel array matching the two sizes.
 */
#include "backends/vimbra/texture_image.hpp"

#include <cmath>

#include "core/file_read.hpp"
#include "core/image.hpp"

namespace kelvaron::vimbra {
namespace {
constexpr std::size_t kMaxTextureFileBytes = std::size_t(64) << 20;
constexpr int kMaxTextureSide = 8192;
}  // namespace

Vec3 TextureImage::Sample(Vec2 uv) const {
  if (width <= 0 || height <= 0) return Vec3(1.0f);
  // The texture repeats: only the fraction of uv matters, which keeps the texel numbers small
  // however far out uv lies (and leaves no NaN to index with).
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return mean;
  // Negative coordinates wrap too: -0.25 becomes 0.75.
  uv -= glm::floor(uv);
  // Texel centres lie at half steps: with a width of 4, u = 0.125 gives x = 0, exactly texel 0,
  // while u = 0 gives -0.5, an even blend of texels 3 and 0.
  const float x = uv.x * float(width) - 0.5f;
  const float y = uv.y * float(height) - 0.5f;
  const float fx = std::floor(x), fy = std::floor(y);
  const float tx = x - fx, ty = y - fy;
  // The remainder of a negative number is negative in C++, so n is added: -1 with n = 4 gives 3.
  auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
  const int x0 = wrap(int(fx), width), x1 = wrap(int(fx) + 1, width);
  const int y0 = wrap(int(fy), height), y1 = wrap(int(fy) + 1, height);
  auto at = [&](int xi, int yi) {
    return texels[std::size_t(yi) * std::size_t(width) + std::size_t(xi)];
  };
  const Vec3 top = at(x0, y0) * (1 - tx) + at(x1, y0) * tx;
  const Vec3 bottom = at(x0, y1) * (1 - tx) + at(x1, y1) * tx;
  return top * (1 - ty) + bottom * ty;
}

Result<std::shared_ptr<const TextureImage>> LoadTextureImage(const std::filesystem::path& path) {
  auto bytes = ReadRegularFile(path, kMaxTextureFileBytes);
  if (!bytes) return Fail(bytes.Error());
  auto decoded = DecodePng8(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), 3);
  if (!decoded) return Fail(path.string() + ": cannot read the texture (" + decoded.Error() + ")");
  const int w = decoded->width;
  const int h = decoded->height;
  if (w > kMaxTextureSide || h > kMaxTextureSide)
    return Fail(path.string() + ": the texture is " + std::to_string(w) + " x " +
                std::to_string(h) + ", more than " + std::to_string(kMaxTextureSide) +
                " pixels on a side");
  const std::vector<std::uint8_t>& pixels = decoded->pixels;
  auto image = std::make_shared<TextureImage>();
  image->width = w;
  image->height = h;
  image->texels.resize(std::size_t(w) * std::size_t(h));
  for (std::size_t i = 0; i < image->texels.size(); ++i) {
    // Decoding with a 2.2 power first makes filtering and the mean work on linear light; a byte of
    // 128 becomes about 0.22.
    for (int c = 0; c < 3; ++c)
      image->texels[i][c] = std::pow(float(pixels[i * 3 + std::size_t(c)]) / 255.0f, 2.2f);
  }
  Vec3 sum(0.0f);
  for (const Vec3& t : image->texels) sum += t;
  if (!image->texels.empty()) image->mean = sum / float(image->texels.size());
  return std::shared_ptr<const TextureImage>(std::move(image));
}

}  // namespace kelvaron::vimbra
