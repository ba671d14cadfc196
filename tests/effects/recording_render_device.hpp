/*
 * Stands in for the graphics device without drawing anything. Blit requests are kept in call order
 * in a public list that a test reads afterwards, while the active target and the global property
 * sheet are simply held and handed back. Copies, readbacks and compute dispatches answer false.
 */
#pragma once
// A render device that records what components ask of it, for tests that need no GPU.
#include <memory>
#include <vector>

#include "engine/rendering/render_texture.hpp"
#include "platform/render_device.hpp"

namespace kelvaron::testing {

class RecordingRenderDevice : public IRenderDevice {
 public:
  // Holds the pointers as passed and owns nothing, so the objects must outlive any look through
  // them.
  struct BlitCall {
    Texture* source;
    RenderTexture* destination;
    Material* material;
    int pass;
  };
  std::vector<BlitCall> Blits;

  void Blit(Texture* source, RenderTexture* destination, Material* material, int pass) override {
    Blits.push_back({source, destination, material, pass});
  }
  bool CopyTexture(Texture&, Texture&) override { return false; }
  void SetActiveRenderTarget(RenderTexture* target) override { _active = target; }
  RenderTexture* ActiveRenderTarget() const override { return _active; }
  bool ReadPixels(Texture2D&, const RectI&, int, int) override { return false; }
  bool ReadTexture(Texture&, std::vector<std::uint8_t>&) override { return false; }
  // Each call makes a new texture, with no pool behind it, so a release has nothing to do. A depth
  // of 16 or 24 bits gives the same flag, 0 gives none, and the filter mode is dropped.
  std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits,
                                              TextureFormat format, FilterMode) override {
    return std::make_shared<RenderTexture>(width, height, format, depthBits > 0);
  }
  void ReleaseTemporary(const std::shared_ptr<RenderTexture>&) override {}
  PropertySheet& Globals() override { return _globals; }
  void ExecuteCommandBuffer(const CommandBuffer&) override {}
  void RenderCamera(Camera&) override {}
  bool Dispatch(ComputeShader&, int, int, int, int) override { return false; }
  bool GetBufferData(GpuBuffer&, void*, std::size_t) override { return false; }
  std::string DeviceName() const override { return "recording"; }
  bool SupportsCompute() const override { return false; }

 private:
  RenderTexture* _active = nullptr;
  PropertySheet _globals;
};

}  // namespace kelvaron::testing
