/*
 * Keeps GL textures matched to the engine's texture objects and reads their texels back. Sync is
 * the way in: it finds or creates the GlTexture in the texture's GPU slot, reallocates when the
 * storage no longer fits, uploads when the version has moved, and then sets filtering and
 * wrapping. That order matters, because Allocate resets the stored version and the sampling flag,
 * and the later steps rely on this to fill in the new object. Storage is immutable, so a change of
 * size or format means new GL objects.
 */
#include "backends/gl/gl_texture.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "engine/rendering/render_texture.hpp"

namespace kelvaron {

// Upload and Read share format and type and size their buffers with BytesPerPixel, so each row has
// to describe texels of exactly that many bytes.
GlFormat ToGlFormat(TextureFormat format) {
  switch (format) {
    // With GL_UNSIGNED_SHORT_5_6_5 the top five bits of each 16-bit value are red, which is how
    // depth images keep millimetres in a 5-6-5 texel.
    case TextureFormat::RGB565: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case TextureFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TextureFormat::R16: return {GL_R16, GL_RED, GL_UNSIGNED_SHORT};
    case TextureFormat::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::RGBAHalf: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case TextureFormat::RGBAFloat: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TextureFormat::RFloat: return {GL_R32F, GL_RED, GL_FLOAT};
    case TextureFormat::RGFloat: return {GL_RG32F, GL_RG, GL_FLOAT};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

GlTexture::~GlTexture() { Release(); }

// Names are only meaningful in the context that made them, so the deletion goes through the owner.
// Zeroing them lets Allocate and the destructor both call this with nothing deleted twice.
void GlTexture::Release() {
  owner_.Release([this] {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depth_) glDeleteTextures(1, &depth_);
    if (texture_) glDeleteTextures(1, &texture_);
  });
  framebuffer_ = depth_ = texture_ = 0;
}

GlTexture& GlTexture::Sync(Texture& texture) {
  auto& slot = texture.Gpu();
  auto* gl = dynamic_cast<GlTexture*>(slot.get());
  // The slot may be empty, hold another kind of resource, or hold names from a context that is no
  // longer current. A new GlTexture has no storage yet, which forces the allocation below.
  if (!gl || !gl->owner_.IsCurrent()) {
    slot = std::make_shared<GlTexture>();
    gl = static_cast<GlTexture*>(slot.get());
  }
  auto* render = dynamic_cast<RenderTexture*>(&texture);
  // GL rejects storage of size 0, so an empty texture gets 1 x 1. Allocate clamps the same way;
  // otherwise the size test would fail on each call.
  const int w = std::max(1, texture.Width()), h = std::max(1, texture.Height());
  if (!gl->texture_ || gl->width_ != w || gl->height_ != h || gl->format_ != texture.Format() ||
      (gl->levels_ > 1) != texture.HasMipmaps() ||
      (render && (gl->depth_ != 0) != render->HasDepthBuffer()))
    gl->Allocate(texture, render != nullptr, render && render->HasDepthBuffer());
  // CPU bytes are not uploaded over newer GPU content, and render textures have none to upload.
  // The version is recorded in these cases too, so the test does not repeat until it changes
  // again.
  if (gl->version_ != texture.Version()) {
    if (auto* t2d = dynamic_cast<Texture2D*>(&texture); t2d && !t2d->GpuNewer()) gl->Upload(*t2d);
    gl->version_ = texture.Version();
  }
  gl->ApplySampling(texture);
  return *gl;
}

void GlTexture::Allocate(const Texture& texture, bool renderTarget, bool depthBuffer) {
  Release();
  width_ = std::max(1, texture.Width());
  height_ = std::max(1, texture.Height());
  format_ = texture.Format();
  // The chain runs down to 1 x 1: 256 x 64 gives 1 + 8 = 9 levels, and 300 x 200 also gives 9,
  // since log2(300) is rounded down to 8.
  levels_ = texture.HasMipmaps()
                ? 1 + static_cast<int>(std::floor(std::log2(std::max(width_, height_))))
                : 1;
  const GlFormat f = ToGlFormat(format_);
  glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
  glTextureStorage2D(texture_, levels_, f.internalFormat, width_, height_);
  samplingSet_ = false;
  version_ = 0;
  // Plain textures end here and keep framebuffer 0.
  if (!renderTarget) return;
  glCreateFramebuffers(1, &framebuffer_);
  glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, texture_, 0);
  if (depthBuffer) {
    // A depth texture rather than a renderbuffer, so that the camera depth texture can be copied.
    glCreateTextures(GL_TEXTURE_2D, 1, &depth_);
    glTextureStorage2D(depth_, 1, GL_DEPTH_COMPONENT24, width_, height_);
    glTextureParameteri(depth_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(depth_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glNamedFramebufferTexture(framebuffer_, GL_DEPTH_ATTACHMENT, depth_, 0);
  }
  const GLenum status = glCheckNamedFramebufferStatus(framebuffer_, GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("Render texture \"" + texture.Name() + "\" cannot be rendered to (framebuffer status " +
               std::to_string(status) + ")");
  // New targets start cleared, not with whatever the memory held.
  const float zero[4] = {0, 0, 0, 0};
  glClearNamedFramebufferfv(framebuffer_, GL_COLOR, 0, zero);
  // This call accepts only GL_DEPTH_STENCIL as its buffer, even though the attachment has no
  // stencil. Depth 1 is the far plane.
  if (depth_) glClearNamedFramebufferfi(framebuffer_, GL_DEPTH_STENCIL, 0, 1.0f, 0);
}

void GlTexture::Upload(const Texture2D& texture) {
  const auto& data = texture.RawData();
  // The cast comes first so that the whole product is computed in size_t and large textures do not
  // overflow int.
  const std::size_t needed =
      static_cast<std::size_t>(width_) * height_ * BytesPerPixel(format_);
  // With too few bytes the upload is skipped, as GL would read past the end of the data.
  if (data.size() < needed) return;
  const GlFormat f = ToGlFormat(format_);
  // Rows are tightly packed. With GL's default alignment of 4, a 5-pixel R8 row would be read as 8
  // bytes and the image would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTextureSubImage2D(texture_, 0, 0, 0, width_, height_, f.format, f.type, data.data());
  if (levels_ > 1) glGenerateTextureMipmap(texture_);
}

void GlTexture::ApplySampling(const Texture& texture) {
  // The flag covers a new GL object, whose parameters are still GL's defaults even when the
  // remembered values match.
  if (samplingSet_ && filter_ == texture.Filter() && wrap_ == texture.Wrap()) return;
  filter_ = texture.Filter();
  wrap_ = texture.Wrap();
  samplingSet_ = true;
  GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
  if (filter_ != FilterMode::Point) magFilter = GL_LINEAR;
  // Mip filters apply only to minification. Bilinear takes the nearest level, while the remaining
  // mode blends two levels.
  if (levels_ > 1) {
    if (filter_ == FilterMode::Point) minFilter = GL_NEAREST_MIPMAP_NEAREST;
    else if (filter_ == FilterMode::Bilinear) minFilter = GL_LINEAR_MIPMAP_NEAREST;
    else minFilter = GL_LINEAR_MIPMAP_LINEAR;
  } else {
    minFilter = filter_ == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  }
  glTextureParameteri(texture_, GL_TEXTURE_MIN_FILTER, minFilter);
  glTextureParameteri(texture_, GL_TEXTURE_MAG_FILTER, magFilter);
  const GLint wrap = wrap_ == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTextureParameteri(texture_, GL_TEXTURE_WRAP_S, wrap);
  glTextureParameteri(texture_, GL_TEXTURE_WRAP_T, wrap);
}

void GlTexture::GenerateMips() {
  if (levels_ > 1) glGenerateTextureMipmap(texture_);
}

bool GlTexture::Read(std::vector<std::uint8_t>& bytes) const {
  if (!texture_) return false;
  const GlFormat f = ToGlFormat(format_);
  // Resized before the read, so after a failure the buffer has its full size but its contents are
  // not to be used.
  bytes.resize(static_cast<std::size_t>(width_) * height_ * BytesPerPixel(format_));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(texture_, 0, f.format, f.type, static_cast<GLsizei>(bytes.size()),
                    bytes.data());
  return glGetError() == GL_NO_ERROR;
}

}  // namespace kelvaron
