#pragma once
// The render device: what components ask of the GPU beyond drawing their renderers. Full-screen
// copies through a material pass, texture copies on the device, reading pixels back, temporary
// render targets, global shader properties, command buffers run at once, compute dispatch and
// buffer read-back. The graphics backend implements it and provides it as an engine service
// (engine.Service<IRenderDevice>()).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math.hpp"
#include "engine/rendering/shader_properties.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {

class Camera;
class CommandBuffer;
class ComputeShader;
class GpuBuffer;
class Material;
class RenderTexture;
class Texture2D;

class IRenderDevice {
 public:
  virtual ~IRenderDevice() = default;

  // Draws `source` (as "_MainTex") over all of `destination` through a pass of `material` (every
  // pass in turn for -1; a plain copy without a material). A null destination is the screen.
  virtual void Blit(Texture* source, RenderTexture* destination, Material* material = nullptr,
                    int pass = -1) = 0;
  // Copies all texels of `source` into `destination` on the device; sizes and formats must match
  // (false otherwise). A Texture2D destination then holds newer texels on the GPU than on the CPU
  // until ReadTexture refreshes them.
  virtual bool CopyTexture(Texture& source, Texture& destination) = 0;

  // Where drawing goes when no target is named: a render texture, or the screen for null.
  virtual void SetActiveRenderTarget(RenderTexture* target) = 0;
  virtual RenderTexture* ActiveRenderTarget() const = 0;
  // Reads the rectangle `source` (pixels, origin bottom-left) of the active render target into
  // `destination`'s CPU bytes at (destX, destY), converting to its format; call Apply to upload.
  virtual bool ReadPixels(Texture2D& destination, const RectI& source, int destX, int destY) = 0;
  // The texels of a texture as the GPU holds them, in the texture's format, row 0 first. A
  // Texture2D also gets its CPU bytes refreshed.
  virtual bool ReadTexture(Texture& texture, std::vector<std::uint8_t>& bytes) = 0;

  // A render target from the device's pool, released with ReleaseTemporary (or at the end of the
  // frame).
  virtual std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 0,
                                                      TextureFormat format = TextureFormat::RGBA8,
                                                      FilterMode filter = FilterMode::Bilinear) = 0;
  virtual void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) = 0;

  // Properties every shader sees unless its material sets the same name.
  virtual PropertySheet& Globals() = 0;
  void SetGlobalFloat(const std::string& name, float v) { Globals().SetFloat(PropertyToId(name), v); }
  void SetGlobalInt(const std::string& name, int v) { Globals().SetInt(PropertyToId(name), v); }
  void SetGlobalVector(const std::string& name, const Vec4& v) {
    Globals().SetVector(PropertyToId(name), v);
  }
  void SetGlobalColor(const std::string& name, const Color& c) {
    Globals().SetColor(PropertyToId(name), c);
  }
  void SetGlobalMatrix(const std::string& name, const Mat4& m) {
    Globals().SetMatrix(PropertyToId(name), m);
  }
  void SetGlobalTexture(const std::string& name, std::shared_ptr<Texture> t) {
    Globals().SetTexture(PropertyToId(name), std::move(t));
  }
  void SetGlobalFloatArray(const std::string& name, std::vector<float> v) {
    Globals().SetFloatArray(PropertyToId(name), std::move(v));
  }
  void SetGlobalVectorArray(const std::string& name, std::vector<Vec4> v) {
    Globals().SetVectorArray(PropertyToId(name), std::move(v));
  }

  // Runs the commands now, against the active render target.
  virtual void ExecuteCommandBuffer(const CommandBuffer& buffer) = 0;
  // Renders one camera now, outside the frame's camera loop (for cameras kept disabled).
  virtual void RenderCamera(Camera& camera) = 0;

  // Runs `kernel` over groupsX x groupsY x groupsZ thread groups with the shader's current values.
  virtual bool Dispatch(ComputeShader& shader, int kernel, int groupsX, int groupsY,
                        int groupsZ) = 0;
  // Waits for the GPU and copies the buffer's bytes (at most `size`) into `out`.
  virtual bool GetBufferData(GpuBuffer& buffer, void* out, std::size_t size) = 0;
  template <typename T>
  bool GetBufferData(GpuBuffer& buffer, std::vector<T>& out) {
    return GetBufferData(buffer, out.data(), out.size() * sizeof(T));
  }

  // Capabilities, for choosing fallbacks and for reports.
  virtual std::string DeviceName() const = 0;
  virtual bool SupportsCompute() const = 0;
};

}  // namespace kelvaron
