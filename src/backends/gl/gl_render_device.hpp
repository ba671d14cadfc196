#pragma once
// The OpenGL render device: GPU resources of the engine's rendering objects, full-screen copies,
// texture copies and read-backs, temporary targets, global properties, command buffers, compute.
// As an engine system it renders every enabled camera each frame (see GlCameraRenderer), draws the
// UI system's draw list over the screen, then shows the screen in the window (polling the window's
// events; closing it asks the engine to quit) and hands it to the frame sinks (PNG, video).
//
//   auto context = GlContext::Create({.headless = true});
//   GlRenderDevice device(**context);
//   engine.Provide<IRenderDevice>(&device);
//   engine.AddSystem(&device);
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "backends/gl/gl_pass_times.hpp"
#include "core/image.hpp"
#include "engine/engine_system.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/render_state.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

class Engine;
class GlCameraRenderer;
class GlUiRenderer;
class GlContext;
class GlProgram;
class GlShaderLibrary;
class Mesh;

// Includes no GL header, so that it can sit beside a window system's own.

// The state that command buffers resolve their targets against.
struct GlCommandContext {
  RenderTexture* cameraTarget = nullptr;  // CameraTarget (null outside a camera: the active one)
  Vec2i cameraSize{0, 0};                 // for temporaries of size -n
  std::map<int, std::shared_ptr<RenderTexture>> temporaries;
};

// Pooled render targets taken for one render or one command buffer, and those a command context
// holds, returned to the device's pool when the scope ends, on every path: a hook or an effect
// that throws leaks none of them.
class GlTemporaries {
 public:
  explicit GlTemporaries(IRenderDevice& device, GlCommandContext* context = nullptr)
      : _device(device), _commandContext(context) {}
  ~GlTemporaries();
  GlTemporaries(const GlTemporaries&) = delete;
  GlTemporaries& operator=(const GlTemporaries&) = delete;

  // A target from the pool, held until the scope ends.
  std::shared_ptr<RenderTexture> Take(int width, int height, int depthBits, TextureFormat format,
                                      FilterMode filter);

 private:
  IRenderDevice& _device;
  GlCommandContext* _commandContext;
  std::vector<std::shared_ptr<RenderTexture>> _held;
};

class GlRenderDevice : public IRenderDevice, public EngineSystem {
 public:
  explicit GlRenderDevice(GlContext& context);
  ~GlRenderDevice() override;

  // ---- IRenderDevice ----
  void Blit(Texture* source, RenderTexture* destination, Material* material = nullptr,
            int pass = -1) override;
  bool CopyTexture(Texture& source, Texture& destination) override;
  void SetActiveRenderTarget(RenderTexture* target) override { _active = target; }
  RenderTexture* ActiveRenderTarget() const override { return _active; }
  bool ReadPixels(Texture2D& destination, const RectI& source, int destX, int destY) override;
  bool ReadTexture(Texture& texture, std::vector<std::uint8_t>& bytes) override;
  std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 0,
                                              TextureFormat format = TextureFormat::RGBA8,
                                              FilterMode filter = FilterMode::Bilinear) override;
  void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) override;
  PropertySheet& Globals() override { return _globals; }
  void ExecuteCommandBuffer(const CommandBuffer& buffer) override;
  void RenderCamera(Camera& camera) override;
  bool Dispatch(ComputeShader& shader, int kernel, int groupsX, int groupsY, int groupsZ) override;
  bool GetBufferData(GpuBuffer& buffer, void* out, std::size_t size) override;
  using IRenderDevice::GetBufferData;
  std::string DeviceName() const override;
  bool SupportsCompute() const override { return true; }

  // ---- EngineSystem ----
  void Render(Engine& engine) override;
  void EndFrame(Engine& engine) override;

  // What cameras without a target texture render into; sized to the engine's screen each frame.
  RenderTexture& Screen();
  void ResizeScreen(int width, int height);
  // The screen as RGBA, top row first (as image files store it).
  Image8 ReadScreen();
  // Called after every frame with the screen; returns an id for RemoveFrameSink.
  int AddFrameSink(std::function<void(const Image8&)> sink);
  void RemoveFrameSink(int id);

  GlShaderLibrary& Shaders() { return *_shaders; }
  // A 1 x 1 white texture (GL name), what samplers without a texture read.
  unsigned WhiteTexture();

  // ---- Drawing, for the camera renderer ----
  // Binds a render texture (null: the screen) as the framebuffer and viewport.
  void BindTarget(RenderTexture* target);
  // Draws one sub-mesh with a material (one pass, or every pass for -1).
  void DrawMesh(Mesh& mesh, int subMesh, const Mat4& objectToWorld, Material& material, int pass);
  // Blit into an explicit target (null: the screen), used by effects and command buffers.
  void BlitTo(Texture* source, RenderTexture* destination, Material* material, int pass);
  void RunCommands(const CommandBuffer& buffer, GlCommandContext& context);
  // The camera's view and projection, for DrawMesh.
  void SetViewProjection(const Mat4& view, const Mat4& projection);
  // Regenerates the mips of a render target that asks for them after rendering.
  static void FinishRendering(RenderTexture& target);
  // Copies a target's depth attachment (0..1 window depth) into an RFloat texture of its size,
  // which holds it as a depth texture from then on (GlTexture::SyncDepthCopy).
  void CopyDepth(RenderTexture& from, RenderTexture& to);
  // Pass timing, when KELVARON_PASS_TIMES asks for it.
  GlPassTimes& PassTimes() { return _passTimes; }
  // The size of the target last bound by BindTarget.
  Vec2i BoundSize() const { return _boundSize; }

 private:
  struct PoolEntry {
    std::shared_ptr<RenderTexture> texture;
    int depthBits;
    bool inUse;
    std::int64_t lastUsedFrame;
  };
  struct Sink {
    int id;
    std::function<void(const Image8&)> fn;
  };
  RenderTexture* Resolve(const RenderTargetIdentifier& id, GlCommandContext& context);
  Texture* ResolveTexture(const RenderTargetIdentifier& id, GlCommandContext& context);
  void DrawFullScreen(const GlProgram& program, const RenderState& state, Texture* source,
                      Material* material);
  void TrimPool();

  GlContext& _context;
  std::unique_ptr<GlShaderLibrary> _shaders;  // declared early: destroyed after what uses it
  PropertySheet _globals;
  PropertySheet _perDraw;
  std::shared_ptr<RenderTexture> _screen;
  RenderTexture* _active = nullptr;
  std::shared_ptr<Mesh> _fullScreenQuad;
  std::shared_ptr<Texture2D> _white;
  std::vector<PoolEntry> _pool;
  std::vector<Sink> _sinks;
  int _nextSinkId = 1;
  std::int64_t _frame = 0;
  GlPassTimes _passTimes;
  Vec2i _boundSize{0, 0};
  std::unique_ptr<GlCameraRenderer> _cameraRenderer;
  std::unique_ptr<GlUiRenderer> _uiRenderer;
};

}  // namespace kelvaron
