/*
 * Keeps a GL texture in step with its engine texture, stored in the texture's own resource slot.
 * Sync is the usual way in: it replaces a resource of another context, reallocates when the shape
 * or format differs, uploads newer CPU bytes, and then applies filter and wrap. SyncDepthCopy does
 * the same for a texture held in depth storage, without upload or framebuffer. Both compare the
 * engine object with the values remembered from the last call, so an unchanged texture costs
 * little. These calls need a current GL context.
 */
#include "backends/gl/gl_texture.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "engine/rendering/render_texture.hpp"

namespace kelvaron {

// The format and type describe the CPU bytes that Upload sends and Read returns, so they must
// agree with BytesPerPixel for the same format.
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
  // Reached only by a value outside the cases above.
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

GlTexture::~GlTexture() { Release(); }

void GlTexture::Release() {
  // GL names mean something only to the context that made them, so the deletes go through the
  // owner instead of being called directly.
  _owner.Release([this] {
    if (_framebuffer) glDeleteFramebuffers(1, &_framebuffer);
    if (_depth) glDeleteTextures(1, &_depth);
    if (_texture) glDeleteTextures(1, &_texture);
  });
  // With the names zeroed, a later Release, such as the destructor's, finds nothing left to
  // delete.
  _framebuffer = _depth = _texture = 0;
}

GlTexture& GlTexture::Sync(Texture& texture) {
  auto& slot = texture.Gpu();
  auto* gl = dynamic_cast<GlTexture*>(slot.get());
  if (!gl || !gl->_owner.IsCurrent()) {
    slot = std::make_shared<GlTexture>();
    gl = static_cast<GlTexture*>(slot.get());
  }
  auto* render = dynamic_cast<RenderTexture*>(&texture);
  // A texture of width or height 0 gets one texel, as GL refuses storage of size zero. Allocate
  // applies the same minimum, so the comparison below matches.
  const int w = std::max(1, texture.Width()), h = std::max(1, texture.Height());
  // Storage made with glTextureStorage2D cannot change its size, format or level count, so a
  // difference in these means a new texture object.
  if (!gl->_texture || gl->_width != w || gl->_height != h || gl->_format != texture.Format() ||
      (gl->_levels > 1) != texture.HasMipmaps() ||
      (render && (gl->_depth != 0) != render->HasDepthBuffer()))
    gl->Allocate(texture, render != nullptr, render && render->HasDepthBuffer());
  if (gl->_version != texture.Version()) {
    // When the GPU copy is the newer one, uploading would overwrite it with old CPU bytes. The
    // version is still recorded, so the same question is not asked at the next call.
    if (auto* t2d = dynamic_cast<Texture2D*>(&texture); t2d && !t2d->GpuNewer()) gl->Upload(*t2d);
    gl->_version = texture.Version();
  }
  gl->ApplySampling(texture);
  return *gl;
}

GlTexture& GlTexture::SyncDepthCopy(RenderTexture& texture) {
  auto& slot = texture.Gpu();
  auto* gl = dynamic_cast<GlTexture*>(slot.get());
  if (!gl || !gl->_owner.IsCurrent()) {
    slot = std::make_shared<GlTexture>();
    gl = static_cast<GlTexture*>(slot.get());
  }
  const int w = std::max(1, texture.Width()), h = std::max(1, texture.Height());
  // _depthStorage tells this storage apart from the colour storage Allocate makes, whose
  // remembered format can be the same. Colour storage found here is released and replaced.
  if (!gl->_texture || !gl->_depthStorage || gl->_width != w || gl->_height != h ||
      gl->_format != texture.Format() || gl->_levels != 1) {
    gl->Release();
    gl->_width = w;
    gl->_height = h;
    gl->_format = texture.Format();
    gl->_levels = 1;
    gl->_depthStorage = true;
    // A new GL texture has GL's default sampling, so ApplySampling must not take the remembered
    // filter and wrap as already set.
    gl->_samplingSet = false;
    glCreateTextures(GL_TEXTURE_2D, 1, &gl->_texture);
    glTextureStorage2D(gl->_texture, 1, kDepthFormat, w, h);
  }
  gl->_version = texture.Version();
  gl->ApplySampling(texture);
  return *gl;
}

void GlTexture::Allocate(const Texture& texture, bool renderTarget, bool depthBuffer) {
  Release();
  _depthStorage = false;
  _width = std::max(1, texture.Width());
  _height = std::max(1, texture.Height());
  _format = texture.Format();
  // Counts the halvings of the longer side down to 1, plus the full size: 256 by 64 gives 1 + 8 =
  // 9 levels, and 100 by 100 gives 1 + 6 = 7.
  _levels = texture.HasMipmaps()
                ? 1 + static_cast<int>(std::floor(std::log2(std::max(_width, _height))))
                : 1;
  const GlFormat f = ToGlFormat(_format);
  glCreateTextures(GL_TEXTURE_2D, 1, &_texture);
  glTextureStorage2D(_texture, _levels, f.internalFormat, _width, _height);
  _samplingSet = false;
  // Makes the new, empty storage count as out of date for any texture version other than 0, so
  // that Sync uploads into it.
  _version = 0;
  if (!renderTarget) return;
  glCreateFramebuffers(1, &_framebuffer);
  glNamedFramebufferTexture(_framebuffer, GL_COLOR_ATTACHMENT0, _texture, 0);
  if (depthBuffer) {
    // A depth texture rather than a renderbuffer, so that the camera depth texture can be copied.
    glCreateTextures(GL_TEXTURE_2D, 1, &_depth);
    glTextureStorage2D(_depth, 1, kDepthFormat, _width, _height);
    glTextureParameteri(_depth, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(_depth, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glNamedFramebufferTexture(_framebuffer, GL_DEPTH_ATTACHMENT, _depth, 0);
  }
  const GLenum status = glCheckNamedFramebufferStatus(_framebuffer, GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("Render texture \"" + texture.Name() + "\" cannot be rendered to (framebuffer status " +
               std::to_string(status) + ")");
  // New targets start cleared, not with whatever the memory held.
  const float zero[4] = {0, 0, 0, 0};
  glClearNamedFramebufferfv(_framebuffer, GL_COLOR, 0, zero);
  // A depth of 1.0 is the far end of the default depth range. The texture has no stencil part, so
  // the stencil value has no effect.
  if (_depth) glClearNamedFramebufferfi(_framebuffer, GL_DEPTH_STENCIL, 0, 1.0f, 0);
}

void GlTexture::Upload(const Texture2D& texture) {
  const auto& data = texture.RawData();
  const std::size_t needed =
      static_cast<std::size_t>(_width) * _height * BytesPerPixel(_format);
  // With fewer bytes than the level needs, GL would read past the end of the buffer, so nothing is
  // sent and the storage keeps what it had.
  if (data.size() < needed) return;
  const GlFormat f = ToGlFormat(_format);
  // Rows are packed without gaps. GL's default alignment of 4 would expect an R8 row of 5 texels
  // to take 8 bytes and would skew the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTextureSubImage2D(_texture, 0, 0, 0, _width, _height, f.format, f.type, data.data());
  // Only level 0 is uploaded, so the smaller levels have to be made from it again.
  if (_levels > 1) glGenerateTextureMipmap(_texture);
}

void GlTexture::ApplySampling(const Texture& texture) {
  if (_samplingSet && _filter == texture.Filter() && _wrap == texture.Wrap()) return;
  _filter = texture.Filter();
  _wrap = texture.Wrap();
  _samplingSet = true;
  GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
  // Magnification never uses mip levels, so Bilinear and the smoother mode differ only in the
  // minifying filter: one takes the nearest level, the other blends two.
  if (_filter != FilterMode::Point) magFilter = GL_LINEAR;
  if (_levels > 1) {
    if (_filter == FilterMode::Point) minFilter = GL_NEAREST_MIPMAP_NEAREST;
    else if (_filter == FilterMode::Bilinear) minFilter = GL_LINEAR_MIPMAP_NEAREST;
    else minFilter = GL_LINEAR_MIPMAP_LINEAR;
  } else {
    minFilter = _filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  }
  glTextureParameteri(_texture, GL_TEXTURE_MIN_FILTER, minFilter);
  glTextureParameteri(_texture, GL_TEXTURE_MAG_FILTER, magFilter);
  const GLint wrap = _wrap == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTextureParameteri(_texture, GL_TEXTURE_WRAP_S, wrap);
  glTextureParameteri(_texture, GL_TEXTURE_WRAP_T, wrap);
}

void GlTexture::GenerateMips() {
  if (_levels > 1) glGenerateTextureMipmap(_texture);
}

// Returns false and leaves `bytes` alone when there is no texture yet; otherwise `bytes` is
// resized before GL is asked, whatever the result.
bool GlTexture::Read(std::vector<std::uint8_t>& bytes) const {
  if (!_texture) return false;
  GlFormat f = ToGlFormat(_format);
  // Depth storage cannot be read as red, so it is asked for as depth. The values come back as
  // floats, one per texel, the layout of an RFloat texture.
  if (_depthStorage) f = {kDepthFormat, GL_DEPTH_COMPONENT, GL_FLOAT};
  bytes.resize(static_cast<std::size_t>(_width) * _height * BytesPerPixel(_format));
  // Packs the rows without gaps, to match the size computed above.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(_texture, 0, f.format, f.type, static_cast<GLsizei>(bytes.size()),
                    bytes.data());
  return glGetError() == GL_NO_ERROR;
}

}  // namespace kelvaron
