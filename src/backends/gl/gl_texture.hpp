#pragma once
// GPU side of textures: the GL texture object of a Texture2D or RenderTexture, kept in step with
// the engine object (size, format, sampling, CPU bytes), plus a framebuffer for render textures.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "backends/gl/gl_context.hpp"
#include "engine/rendering/gpu_resource.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {

class RenderTexture;
class Texture2D;

struct GlFormat {
  GLenum internalFormat;
  GLenum format;  // of CPU pixel data
  GLenum type;
};
GlFormat ToGlFormat(TextureFormat format);

class GlTexture : public GpuResource {
 public:
  ~GlTexture() override;

  GLuint Id() const { return texture_; }
  GLuint Framebuffer() const { return framebuffer_; }  // 0 for 2D textures
  GLuint DepthTexture() const { return depth_; }       // 0 without a depth buffer
  int Width() const { return width_; }
  int Height() const { return height_; }
  TextureFormat Format() const { return format_; }

  // The resource of `texture`, created or brought up to date (reallocation, upload, sampling).
  static GlTexture& Sync(Texture& texture);
  // Regenerates the mip chain after rendering into the texture (when it has mipmaps).
  void GenerateMips();
  // Reads the texels of mip level 0 in the texture's own format.
  bool Read(std::vector<std::uint8_t>& bytes) const;

 private:
  void Allocate(const Texture& texture, bool renderTarget, bool depthBuffer);
  void Upload(const Texture2D& texture);
  void ApplySampling(const Texture& texture);
  void Release();

  GlOwner owner_ = GlContext::CurrentOwner();
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
  GLuint depth_ = 0;
  int width_ = 0, height_ = 0;
  int levels_ = 1;
  TextureFormat format_ = TextureFormat::RGBA8;
  std::uint64_t version_ = 0;
  FilterMode filter_ = FilterMode::Bilinear;
  WrapMode wrap_ = WrapMode::Repeat;
  bool samplingSet_ = false;
};

}  // namespace kelvaron
