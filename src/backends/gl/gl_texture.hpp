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

  GLuint Id() const { return _texture; }
  GLuint Framebuffer() const { return _framebuffer; }  // 0 for 2D textures
  GLuint DepthTexture() const { return _depth; }       // 0 without a depth buffer
  int Width() const { return _width; }
  int Height() const { return _height; }
  TextureFormat Format() const { return _format; }

  // The resource of `texture`, created or brought up to date (reallocation, upload, sampling).
  static GlTexture& Sync(Texture& texture);
  // The resource of `texture` (an RFloat render texture) held as a depth texture of the format
  // that render targets' depth buffers have, so that a depth buffer copies into it as it is (no
  // pass): samplers read the window depth in red, as from an RFloat texture, and Read gives
  // floats. Nothing renders into it.
  static GlTexture& SyncDepthCopy(RenderTexture& texture);
  // The depth buffers' format.
  static constexpr GLenum kDepthFormat = GL_DEPTH_COMPONENT24;
  // Regenerates the mip chain after rendering into the texture (when it has mipmaps).
  void GenerateMips();
  // Reads the texels of mip level 0 in the texture's own format.
  bool Read(std::vector<std::uint8_t>& bytes) const;

 private:
  void Allocate(const Texture& texture, bool renderTarget, bool depthBuffer);
  void Upload(const Texture2D& texture);
  void ApplySampling(const Texture& texture);
  void Release();

  GlOwner _owner = GlContext::CurrentOwner();
  GLuint _texture = 0;
  GLuint _framebuffer = 0;
  GLuint _depth = 0;
  int _width = 0, _height = 0;
  int _levels = 1;
  TextureFormat _format = TextureFormat::RGBA8;
  std::uint64_t _version = 0;
  FilterMode _filter = FilterMode::Bilinear;
  WrapMode _wrap = WrapMode::Repeat;
  bool _samplingSet = false;
  bool _depthStorage = false;  // see SyncDepthCopy
};

}  // namespace kelvaron
