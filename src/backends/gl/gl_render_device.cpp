#include "backends/gl/gl_render_device.hpp"

#include <epoxy/gl.h>

#include <algorithm>

#include "backends/gl/gl_buffer.hpp"
#include "backends/gl/gl_camera_renderer.hpp"
#include "backends/gl/gl_context.hpp"
#include "backends/gl/gl_mesh.hpp"
#include "backends/gl/gl_render_state.hpp"
#include "backends/gl/gl_shader_library.hpp"
#include "backends/gl/gl_texture.hpp"
#include "backends/gl/gl_ui_renderer.hpp"
#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/compute_shader.hpp"
#include "engine/rendering/gpu_buffer.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/primitives.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/ui/ui_system.hpp"

namespace kelvaron {
namespace {

template <typename T>
std::shared_ptr<T> SharedOf(T* object) {
  return object ? std::dynamic_pointer_cast<T>(object->weak_from_this().lock()) : nullptr;
}

const int kMainTex = PropertyToId("_MainTex");
const int kObjectToWorld = PropertyToId("kv_ObjectToWorld");
const int kWorldToObject = PropertyToId("kv_WorldToObject");
const int kMatrixV = PropertyToId("kv_MatrixV");
const int kMatrixP = PropertyToId("kv_MatrixP");
const int kMatrixVP = PropertyToId("kv_MatrixVP");

// Temporaries unused for this many frames are freed.
constexpr std::int64_t kPoolKeepFrames = 4;

}  // namespace

GlRenderDevice::GlRenderDevice(GlContext& context) : context_(context) {
  context_.MakeCurrent();
  shaders_ = std::make_unique<GlShaderLibrary>();
  fullScreenQuad_ = CreatePrimitiveMesh(PrimitiveType::Quad);
  // The quad spans clip space, drawn with identity matrices.
  std::vector<Vec3> corners;
  for (const Vec3& v : fullScreenQuad_->Vertices()) corners.push_back(v * 2.0f);
  fullScreenQuad_->SetVertices(std::move(corners));
  white_ = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA8, false);
  white_->SetPixel(0, 0, Color::White());
  white_->Apply();
  screen_ = std::make_shared<RenderTexture>(540, 1170, TextureFormat::RGBA8, true);
  screen_->SetName("Screen");
  cameraRenderer_ = std::make_unique<GlCameraRenderer>(*this);
  uiRenderer_ = std::make_unique<GlUiRenderer>(*this);
  glEnable(GL_PROGRAM_POINT_SIZE);
}

GlRenderDevice::~GlRenderDevice() = default;

std::string GlRenderDevice::DeviceName() const { return context_.Description(); }

// ---- Targets ----

RenderTexture& GlRenderDevice::Screen() { return *screen_; }

void GlRenderDevice::ResizeScreen(int width, int height) {
  if (width != screen_->Width() || height != screen_->Height()) screen_->Resize(width, height);
}

void GlRenderDevice::BindTarget(RenderTexture* target) {
  RenderTexture& t = target ? *target : *screen_;
  GlTexture& gl = GlTexture::Sync(t);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.Framebuffer());
  glViewport(0, 0, gl.Width(), gl.Height());
}

void GlRenderDevice::FinishRendering(RenderTexture& target) {
  if (target.HasMipmaps() && target.AutoGenerateMips()) GlTexture::Sync(target).GenerateMips();
}

// ---- Drawing ----

void GlRenderDevice::SetViewProjection(const Mat4& view, const Mat4& projection) {
  perDraw_.SetMatrix(kMatrixV, view);
  perDraw_.SetMatrix(kMatrixP, projection);
  perDraw_.SetMatrix(kMatrixVP, projection * view);
}

void GlRenderDevice::DrawMesh(Mesh& mesh, int subMesh, const Mat4& objectToWorld,
                              Material& material, int pass) {
  Shader* shader = material.GetShader();
  GlMesh& gl = GlMesh::Sync(mesh);
  perDraw_.SetMatrix(kObjectToWorld, objectToWorld);
  perDraw_.SetMatrix(kWorldToObject, glm::inverse(objectToWorld));
  const int passes = shader ? std::max(1, shader->PassCount()) : 1;
  for (int p = pass < 0 ? 0 : pass; p < (pass < 0 ? passes : pass + 1); ++p) {
    const GlProgram& program =
        shader ? shaders_->Pass(*shader, p, material.Keywords()) : shaders_->Fallback();
    const RenderState state =
        shader && p < shader->PassCount() ? shader->Source().passes[std::size_t(p)].state : RenderState{};
    ApplyGlRenderState(state);
    program.Apply({&perDraw_, &material.Properties(), &globals_}, GlTexture::Sync(*white_).Id());
    gl.Draw(subMesh);
  }
}

void GlRenderDevice::DrawFullScreen(const GlProgram& program, const RenderState& state,
                                    Texture* source, Material* material) {
  PropertySheet blit;
  blit.SetMatrix(kObjectToWorld, Mat4(1.0f));
  blit.SetMatrix(kWorldToObject, Mat4(1.0f));
  blit.SetMatrix(kMatrixVP, Mat4(1.0f));
  if (source) blit.SetTexture(kMainTex, SharedOf(source));
  ApplyGlRenderState(state, true);
  program.Apply({&blit, material ? &material->Properties() : nullptr, &globals_, &perDraw_},
                GlTexture::Sync(*white_).Id());
  GlMesh::Sync(*fullScreenQuad_).Draw(0);
}

void GlRenderDevice::BlitTo(Texture* source, RenderTexture* destination, Material* material,
                            int pass) {
  RenderTexture& target = destination ? *destination : *screen_;
  // Reading the texture being drawn into is undefined in GL: copy the source first.
  GlTemporaries temporaries(*this);
  if (source == &target) {
    auto copy =
        temporaries.Take(target.Width(), target.Height(), 0, target.Format(), target.Filter());
    CopyTexture(target, *copy);
    source = copy.get();
  }
  if (source) GlTexture::Sync(*source);
  BindTarget(&target);
  Shader* shader = material ? material->GetShader() : nullptr;
  if (!material) {
    DrawFullScreen(shaders_->Copy(), RenderState{}, source, nullptr);
  } else {
    const int passes = shader ? std::max(1, shader->PassCount()) : 1;
    for (int p = pass < 0 ? 0 : pass; p < (pass < 0 ? passes : pass + 1); ++p) {
      const GlProgram& program =
          shader ? shaders_->Pass(*shader, p, material->Keywords()) : shaders_->Fallback();
      const RenderState state = shader && p < shader->PassCount()
                                    ? shader->Source().passes[std::size_t(p)].state
                                    : RenderState{};
      DrawFullScreen(program, state, source, material);
    }
  }
  FinishRendering(target);
}

void GlRenderDevice::Blit(Texture* source, RenderTexture* destination, Material* material,
                          int pass) {
  BlitTo(source, destination, material, pass);
}

void GlRenderDevice::CopyDepth(RenderTexture& from, RenderTexture& to) {
  GlTexture& src = GlTexture::Sync(from);
  if (!src.DepthTexture()) return;
  BindTarget(&to);
  PropertySheet sheet;
  sheet.SetMatrix(kObjectToWorld, Mat4(1.0f));
  sheet.SetMatrix(kMatrixVP, Mat4(1.0f));
  ApplyGlRenderState(RenderState{}, true);
  // The copy's only sampler is unset, so it receives the texture given for unset samplers.
  shaders_->DepthCopy().Apply({&sheet}, src.DepthTexture());
  GlMesh::Sync(*fullScreenQuad_).Draw(0);
}

// ---- Copies and read-back ----

bool GlRenderDevice::CopyTexture(Texture& source, Texture& destination) {
  if (source.Width() != destination.Width() || source.Height() != destination.Height() ||
      source.Format() != destination.Format()) {
    Log::Error("CopyTexture: \"" + source.Name() + "\" (" + std::to_string(source.Width()) + "x" +
               std::to_string(source.Height()) + ") and \"" + destination.Name() + "\" (" +
               std::to_string(destination.Width()) + "x" + std::to_string(destination.Height()) +
               ") differ in size or format");
    return false;
  }
  GlTexture& src = GlTexture::Sync(source);
  GlTexture& dst = GlTexture::Sync(destination);
  glCopyImageSubData(src.Id(), GL_TEXTURE_2D, 0, 0, 0, 0, dst.Id(), GL_TEXTURE_2D, 0, 0, 0, 0,
                     src.Width(), src.Height(), 1);
  if (destination.HasMipmaps()) dst.GenerateMips();
  if (auto* t2d = dynamic_cast<Texture2D*>(&destination)) t2d->SetGpuNewer(true);
  return true;
}

bool GlRenderDevice::ReadTexture(Texture& texture, std::vector<std::uint8_t>& bytes) {
  if (!GlTexture::Sync(texture).Read(bytes)) return false;
  if (auto* t2d = dynamic_cast<Texture2D*>(&texture)) {
    t2d->MutableRawData() = bytes;
    t2d->SetGpuNewer(false);
  }
  return true;
}

bool GlRenderDevice::ReadPixels(Texture2D& destination, const RectI& source, int destX,
                                int destY) {
  RenderTexture& from = active_ ? *active_ : *screen_;
  GlTexture& gl = GlTexture::Sync(from);
  // Clip the rectangle to the source target and to the destination texture.
  int x0 = std::max(source.x, 0), y0 = std::max(source.y, 0);
  int x1 = std::min(source.x + source.width, gl.Width());
  int y1 = std::min(source.y + source.height, gl.Height());
  destX += x0 - source.x;
  destY += y0 - source.y;
  x1 = std::min(x1, x0 + destination.Width() - destX);
  y1 = std::min(y1, y0 + destination.Height() - destY);
  if (x1 <= x0 || y1 <= y0 || destX < 0 || destY < 0) return false;
  const int w = x1 - x0, h = y1 - y0;
  std::vector<float> pixels(static_cast<std::size_t>(w) * h * 4);
  glNamedFramebufferReadBuffer(gl.Framebuffer(), GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.Framebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadnPixels(x0, y0, w, h, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * 4),
                pixels.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      destination.SetPixel(destX + x, destY + y, {p[0], p[1], p[2], p[3]});
    }
  return true;
}

Image8 GlRenderDevice::ReadScreen() {
  GlTexture& gl = GlTexture::Sync(*screen_);
  Image8 image(gl.Width(), gl.Height(), 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.Framebuffer());
  glNamedFramebufferReadBuffer(gl.Framebuffer(), GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadnPixels(0, 0, gl.Width(), gl.Height(), GL_RGBA, GL_UNSIGNED_BYTE,
                static_cast<GLsizei>(image.pixels.size()), image.pixels.data());
  image.FlipRows();
  return image;
}

// ---- Temporaries ----

GlTemporaries::~GlTemporaries() {
  if (_commandContext) {
    for (auto& [id, t] : _commandContext->temporaries) _device.ReleaseTemporary(t);
    _commandContext->temporaries.clear();
  }
  for (auto& t : _held) _device.ReleaseTemporary(t);
}

std::shared_ptr<RenderTexture> GlTemporaries::Take(int width, int height, int depthBits,
                                                   TextureFormat format, FilterMode filter) {
  _held.push_back(_device.GetTemporary(width, height, depthBits, format, filter));
  return _held.back();
}

std::shared_ptr<RenderTexture> GlRenderDevice::GetTemporary(int width, int height, int depthBits,
                                                            TextureFormat format,
                                                            FilterMode filter) {
  width = std::max(1, width);
  height = std::max(1, height);
  for (PoolEntry& e : pool_) {
    RenderTexture& t = *e.texture;
    if (!e.inUse && t.Width() == width && t.Height() == height && t.Format() == format &&
        (e.depthBits > 0) == (depthBits > 0)) {
      e.inUse = true;
      e.lastUsedFrame = frame_;
      t.SetFilter(filter);
      return e.texture;
    }
  }
  auto texture = std::make_shared<RenderTexture>(width, height, format, depthBits > 0, false);
  texture->SetName("TempBuffer " + std::to_string(pool_.size()));
  texture->SetFilter(filter);
  texture->SetWrap(WrapMode::Clamp);
  pool_.push_back({texture, depthBits, true, frame_});
  return texture;
}

void GlRenderDevice::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  for (PoolEntry& e : pool_)
    if (e.texture == texture) {
      e.inUse = false;
      e.lastUsedFrame = frame_;
    }
}

void GlRenderDevice::TrimPool() {
  std::erase_if(pool_, [this](const PoolEntry& e) {
    // Entries nobody else holds any more are free, whatever their flag says.
    const bool orphan = e.texture.use_count() == 1;
    return (!e.inUse || orphan) && frame_ - e.lastUsedFrame > kPoolKeepFrames;
  });
}

// ---- Command buffers ----

RenderTexture* GlRenderDevice::Resolve(const RenderTargetIdentifier& id,
                                       GlCommandContext& context) {
  switch (id.GetKind()) {
    case RenderTargetIdentifier::Kind::Texture: return dynamic_cast<RenderTexture*>(id.GetTexture());
    case RenderTargetIdentifier::Kind::Temporary: {
      auto it = context.temporaries.find(id.Id());
      if (it != context.temporaries.end()) return it->second.get();
      // A name set globally (a target of an earlier buffer) also resolves.
      return dynamic_cast<RenderTexture*>(globals_.GetTexture(id.Id()));
    }
    case RenderTargetIdentifier::Kind::CameraTarget:
      return context.cameraTarget ? context.cameraTarget : (active_ ? active_ : screen_.get());
    case RenderTargetIdentifier::Kind::CurrentActive: return active_ ? active_ : screen_.get();
    case RenderTargetIdentifier::Kind::None: return nullptr;
  }
  return nullptr;
}

Texture* GlRenderDevice::ResolveTexture(const RenderTargetIdentifier& id,
                                        GlCommandContext& context) {
  if (id.GetKind() == RenderTargetIdentifier::Kind::Texture) return id.GetTexture();
  return Resolve(id, context);
}

void GlRenderDevice::RunCommands(const CommandBuffer& buffer, GlCommandContext& context) {
  for (const CommandBuffer::Command& command : buffer.Commands()) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, CommandBuffer::GetTemporaryRTCommand>) {
            auto size = [&](int v, int camera) { return v < 0 ? std::max(1, camera / -v) : v; };
            auto t = GetTemporary(size(c.width, context.cameraSize.x),
                                  size(c.height, context.cameraSize.y), c.depthBits, c.format,
                                  c.filter);
            if (auto old = context.temporaries.find(c.id); old != context.temporaries.end())
              ReleaseTemporary(old->second);
            context.temporaries[c.id] = t;
            // A temporary is also a global texture of its name, as shaders expect.
            globals_.SetTexture(c.id, t);
          } else if constexpr (std::is_same_v<C, CommandBuffer::ReleaseTemporaryRTCommand>) {
            if (auto it = context.temporaries.find(c.id); it != context.temporaries.end()) {
              ReleaseTemporary(it->second);
              context.temporaries.erase(it);
            }
          } else if constexpr (std::is_same_v<C, CommandBuffer::BlitCommand>) {
            Texture* source = ResolveTexture(c.source, context);
            RenderTexture* destination = Resolve(c.destination, context);
            if (!destination) {
              Log::Error("CommandBuffer \"" + buffer.Name() + "\": blit to an unknown target");
              return;
            }
            BlitTo(source, destination, c.material.get(), c.pass);
          } else if constexpr (std::is_same_v<C, CommandBuffer::SetRenderTargetCommand>) {
            if (RenderTexture* t = Resolve(c.target, context)) active_ = t;
          } else if constexpr (std::is_same_v<C, CommandBuffer::ClearRenderTargetCommand>) {
            BindTarget(active_);
            glDepthMask(GL_TRUE);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(c.background.r, c.background.g, c.background.b, c.background.a);
            glClear((c.color ? GL_COLOR_BUFFER_BIT : 0u) | (c.depth ? GL_DEPTH_BUFFER_BIT : 0u));
          } else if constexpr (std::is_same_v<C, CommandBuffer::SetGlobalTextureCommand>) {
            Texture* t = ResolveTexture(c.texture, context);
            globals_.SetTexture(c.id, SharedOf(t));
          } else if constexpr (std::is_same_v<C, CommandBuffer::SetGlobalValueCommand>) {
            std::visit([&](const auto& v) {
              using V = std::decay_t<decltype(v)>;
              if constexpr (std::is_same_v<V, float>) globals_.SetFloat(c.id, v);
              else if constexpr (std::is_same_v<V, Vec4>) globals_.SetVector(c.id, v);
              else if constexpr (std::is_same_v<V, Mat4>) globals_.SetMatrix(c.id, v);
              else if constexpr (std::is_same_v<V, int>) globals_.SetInt(c.id, v);
            }, c.value);
          } else if constexpr (std::is_same_v<C, CommandBuffer::DrawMeshCommand>) {
            if (!c.mesh || !c.material) return;
            BindTarget(active_);
            DrawMesh(*c.mesh, c.subMesh, c.matrix, *c.material, c.pass);
          }
        },
        command);
  }
}

void GlRenderDevice::ExecuteCommandBuffer(const CommandBuffer& buffer) {
  GlCommandContext context;
  RenderTexture& target = active_ ? *active_ : *screen_;
  context.cameraTarget = &target;
  context.cameraSize = {target.Width(), target.Height()};
  GlTemporaries temporaries(*this, &context);
  RunCommands(buffer, context);
}

// ---- Cameras ----

void GlRenderDevice::RenderCamera(Camera& camera) { cameraRenderer_->Render(camera); }

void GlRenderDevice::Render(Engine& engine) {
  ++frame_;
  context_.MakeCurrent();
  const Input& input = engine.GetInput();
  ResizeScreen(input.ScreenWidth(), input.ScreenHeight());
  cameraRenderer_->RenderAll(engine);
  active_ = nullptr;
  TrimPool();
}

int GlRenderDevice::AddFrameSink(std::function<void(const Image8&)> sink) {
  sinks_.push_back({nextSinkId_, std::move(sink)});
  return nextSinkId_++;
}

void GlRenderDevice::RemoveFrameSink(int id) {
  std::erase_if(sinks_, [id](const Sink& s) { return s.id == id; });
}

unsigned GlRenderDevice::WhiteTexture() { return GlTexture::Sync(*white_).Id(); }

void GlRenderDevice::EndFrame(Engine& engine) {
  if (auto* ui = engine.Service<UiSystem>()) uiRenderer_->Draw(ui->DrawList());
  if (!context_.IsHeadless()) {
    context_.Present(GlTexture::Sync(*screen_).Framebuffer(), screen_->Width(), screen_->Height());
    context_.PollEvents();
    if (context_.WindowShouldClose()) engine.Quit();  // closing the window ends the run
  }
  if (sinks_.empty()) return;
  const Image8 frame = ReadScreen();
  for (const Sink& s : std::vector<Sink>(sinks_)) s.fn(frame);
}

// ---- Compute ----

bool GlRenderDevice::Dispatch(ComputeShader& shader, int kernel, int groupsX, int groupsY,
                              int groupsZ) {
  const GlProgram* program = shaders_->Kernel(shader, kernel);
  if (!program) return false;
  program->Apply({shader.KernelBindings(kernel), &shader.Properties(), &globals_},
                 GlTexture::Sync(*white_).Id());
  glDispatchCompute(static_cast<GLuint>(std::max(0, groupsX)), static_cast<GLuint>(std::max(0, groupsY)),
                    static_cast<GLuint>(std::max(0, groupsZ)));
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  return true;
}

bool GlRenderDevice::GetBufferData(GpuBuffer& buffer, void* out, std::size_t size) {
  if (buffer.IsReleased()) {
    Log::Error("GetBufferData on a released buffer");
    return false;
  }
  return GlBuffer::Sync(buffer).Read(out, size);
}

}  // namespace kelvaron
