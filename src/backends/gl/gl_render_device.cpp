/*
 * Turns the engine's meshes, materials, textures and command buffers into GL draws, copies and
 * read-backs. Engine objects pass through a Sync call to get their GL counterpart just before use,
 * and shader inputs are gathered from property sheets in priority order. Each frame, Render sizes
 * the screen target, runs the cameras and trims the temporary pool; EndFrame then draws the UI,
 * presents and feeds the sinks. The active target is only a pointer: BindTarget must make a
 * framebuffer current before DrawMesh is called, and blits change the framebuffer without changing
 * that pointer.
 */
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

// Recovers shared ownership from a raw pointer, so a property sheet can hold the object. The
// result is null for a null pointer, and also for an object that no shared_ptr owns.
template <typename T>
std::shared_ptr<T> SharedOf(T* object) {
  return object ? std::dynamic_pointer_cast<T>(object->weak_from_this().lock()) : nullptr;
}

// The ids are looked up once, during static initialisation, so that setting a matrix for a draw
// needs no lookup by name.
const int kMainTex = PropertyToId("_MainTex");
const int kObjectToWorld = PropertyToId("kv_ObjectToWorld");
const int kWorldToObject = PropertyToId("kv_WorldToObject");
const int kMatrixV = PropertyToId("kv_MatrixV");
const int kMatrixP = PropertyToId("kv_MatrixP");
const int kMatrixVP = PropertyToId("kv_MatrixVP");

// A pass's name in the pass times.
std::string PassName(const Shader* shader, int pass) {
  // Pass 1 of a shader named "Blur" gives "Blur/1"; a material without a shader is listed as
  // "fallback".
  return shader ? shader->Name() + "/" + std::to_string(pass) : "fallback";
}

// Temporaries unused for this many frames are freed.
constexpr std::int64_t kPoolKeepFrames = 4;

}  // namespace

GlRenderDevice::GlRenderDevice(GlContext& context) : _context(context) {
  // The context has to be current before the shader library is built, as everything created from
  // here on may issue GL calls.
  _context.MakeCurrent();
  _shaders = std::make_unique<GlShaderLibrary>();
  _fullScreenQuad = CreatePrimitiveMesh(PrimitiveType::Quad);
  // The quad spans clip space, drawn with identity matrices.
  std::vector<Vec3> corners;
  // Doubling moves corners at 0.5 from the centre to 1, the edge of clip space.
  for (const Vec3& v : _fullScreenQuad->Vertices()) corners.push_back(v * 2.0f);
  _fullScreenQuad->SetVertices(std::move(corners));
  _white = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA8, false);
  _white->SetPixel(0, 0, Color::White());
  _white->Apply();
  // The size is only a starting value: Render resizes the screen to the engine's input size before
  // any camera draws.
  _screen = std::make_shared<RenderTexture>(540, 1170, TextureFormat::RGBA8, true);
  _screen->SetName("Screen");
  // Both renderers receive this device, so they are created after the shaders, the quad, the white
  // texture and the screen exist.
  _cameraRenderer = std::make_unique<GlCameraRenderer>(*this);
  _uiRenderer = std::make_unique<GlUiRenderer>(*this);
  // Lets vertex shaders choose the point size through gl_PointSize; without it GL uses the fixed
  // size from glPointSize.
  glEnable(GL_PROGRAM_POINT_SIZE);
}

GlRenderDevice::~GlRenderDevice() {
  if (_passTimes.Enabled()) Log::Info(_passTimes.Table(_frame));
}

std::string GlRenderDevice::DeviceName() const { return _context.Description(); }

// ---- Targets ----

RenderTexture& GlRenderDevice::Screen() { return *_screen; }

void GlRenderDevice::ResizeScreen(int width, int height) {
  // Render calls this every frame, so an unchanged size must leave the target alone.
  if (width != _screen->Width() || height != _screen->Height()) _screen->Resize(width, height);
}

void GlRenderDevice::BindTarget(RenderTexture* target) {
  // Null means the screen here, not the active target; callers that want the active one pass
  // _active, which is itself null for the screen.
  RenderTexture& t = target ? *target : *_screen;
  GlTexture& gl = GlTexture::Sync(t);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.Framebuffer());
  glViewport(0, 0, gl.Width(), gl.Height());
  // Remembered for the pass timings, which report the size of the target being drawn.
  _boundSize = {gl.Width(), gl.Height()};
}

void GlRenderDevice::FinishRendering(RenderTexture& target) {
  // Drawing into a framebuffer changes only the attached level, so the smaller levels are stale
  // until this runs. Call it after the last draw into the target.
  if (target.HasMipmaps() && target.AutoGenerateMips()) GlTexture::Sync(target).GenerateMips();
}

// ---- Drawing ----

void GlRenderDevice::SetViewProjection(const Mat4& view, const Mat4& projection) {
  // These stay in _perDraw until the next call, so one call serves every DrawMesh of a view. The
  // product applies the view first and the projection second, as glm multiplies column vectors.
  _perDraw.SetMatrix(kMatrixV, view);
  _perDraw.SetMatrix(kMatrixP, projection);
  _perDraw.SetMatrix(kMatrixVP, projection * view);
}

// Draws into whatever framebuffer is bound, so BindTarget comes first. A material without a shader
// is still drawn, once per requested pass, with the fallback program.
void GlRenderDevice::DrawMesh(Mesh& mesh, int subMesh, const Mat4& objectToWorld,
                              Material& material, int pass) {
  Shader* shader = material.GetShader();
  GlMesh& gl = GlMesh::Sync(mesh);
  _perDraw.SetMatrix(kObjectToWorld, objectToWorld);
  _perDraw.SetMatrix(kWorldToObject, glm::inverse(objectToWorld));
  const int passes = shader ? std::max(1, shader->PassCount()) : 1;
  // With pass -1 and a shader of 3 passes, p runs over 0, 1 and 2; with pass 2 it takes only the
  // value 2. The minimum of one pass means a shader that lists none is still drawn once.
  for (int p = pass < 0 ? 0 : pass; p < (pass < 0 ? passes : pass + 1); ++p) {
    const GlProgram& program =
        shader ? _shaders->Pass(*shader, p, material.Keywords()) : _shaders->Fallback();
    // An index at or beyond the shader's pass count gets the default state instead of reading past
    // the end of the pass list.
    const RenderState state =
        shader && p < shader->PassCount() ? shader->Source().passes[std::size_t(p)].state : RenderState{};
    GlPassTimes::Scope timed(_passTimes, "draw", [&] { return PassName(shader, p); }, _boundSize.x,
                             _boundSize.y);
    ApplyGlRenderState(state);
    // The first sheet that holds a name wins, so the matrices of this draw override a material
    // property of the same name, and the material overrides the globals.
    program.Apply({&_perDraw, &material.Properties(), &_globals}, GlTexture::Sync(*_white).Id());
    gl.Draw(subMesh);
  }
}

void GlRenderDevice::DrawFullScreen(const GlProgram& program, const RenderState& state,
                                    Texture* source, Material* material) {
  // A local sheet leaves _perDraw untouched, so a blit in the middle of a camera's rendering does
  // not disturb the view and projection of later DrawMesh calls.
  PropertySheet blit;
  blit.SetMatrix(kObjectToWorld, Mat4(1.0f));
  blit.SetMatrix(kWorldToObject, Mat4(1.0f));
  blit.SetMatrix(kMatrixVP, Mat4(1.0f));
  // Without a source the name is left out of this sheet, and the material's own _MainTex, if it
  // has one, is found next.
  if (source) blit.SetTexture(kMainTex, SharedOf(source));
  ApplyGlRenderState(state, true);
  // The blit sheet comes first so that its identity matrices hide the camera's. _perDraw comes
  // last and still supplies what the others lack, such as the separate view and projection
  // matrices set for the last camera.
  program.Apply({&blit, material ? &material->Properties() : nullptr, &_globals, &_perDraw},
                GlTexture::Sync(*_white).Id());
  GlMesh::Sync(*_fullScreenQuad).Draw(0);
}

void GlRenderDevice::BlitTo(Texture* source, RenderTexture* destination, Material* material,
                            int pass) {
  // Null goes to the screen even while another target is active.
  RenderTexture& target = destination ? *destination : *_screen;
  // Reading the texture being drawn into is undefined in GL: copy the source first.
  GlTemporaries temporaries(*this);
  if (source == &target) {
    // The local pointer ends with this block, but temporaries keeps its own reference until the
    // function returns. That keeps the raw source pointer valid, and the pool entry reserved,
    // through all the passes below.
    auto copy =
        temporaries.Take(target.Width(), target.Height(), 0, target.Format(), target.Filter());
    CopyTexture(target, *copy);
    source = copy.get();
  }
  // Any GL work needed to bring the source up to date is done before the target's framebuffer is
  // bound for drawing.
  if (source) GlTexture::Sync(*source);
  BindTarget(&target);
  Shader* shader = material ? material->GetShader() : nullptr;
  if (!material) {
    GlPassTimes::Scope timed(_passTimes, "blit", [] { return "copy"; }, _boundSize.x, _boundSize.y);
    DrawFullScreen(_shaders->Copy(), RenderState{}, source, nullptr);
  } else {
    const int passes = shader ? std::max(1, shader->PassCount()) : 1;
    // The range works as in DrawMesh. Each pass reads the same source and draws into the same
    // target, so a later pass does not receive an earlier one's output as its source.
    for (int p = pass < 0 ? 0 : pass; p < (pass < 0 ? passes : pass + 1); ++p) {
      const GlProgram& program =
          shader ? _shaders->Pass(*shader, p, material->Keywords()) : _shaders->Fallback();
      const RenderState state = shader && p < shader->PassCount()
                                    ? shader->Source().passes[std::size_t(p)].state
                                    : RenderState{};
      GlPassTimes::Scope timed(_passTimes, "blit", [&] { return PassName(shader, p); },
                               _boundSize.x, _boundSize.y);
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
  // A source without a depth texture leaves the destination as it was, since the destination is
  // synced only after this test.
  if (!src.DepthTexture()) return;
  // Depth to depth of one format: a copy of the texels, where a pass would shade every pixel.
  GlTexture& dst = GlTexture::SyncDepthCopy(to);
  GlPassTimes::Scope timed(_passTimes, "copy", [] { return "depth"; }, dst.Width(), dst.Height());
  // The copy does not scale. If the sizes differ, only the common area from the origin is copied:
  // 800 x 600 into 400 x 300 copies 400 x 300 texels.
  glCopyImageSubData(src.DepthTexture(), GL_TEXTURE_2D, 0, 0, 0, 0, dst.Id(), GL_TEXTURE_2D, 0, 0,
                     0, 0, std::min(src.Width(), dst.Width()), std::min(src.Height(), dst.Height()),
                     1);
}

// ---- Copies and read-back ----

bool GlRenderDevice::CopyTexture(Texture& source, Texture& destination) {
  // glCopyImageSubData neither scales nor converts, so a mismatch is reported and refused before
  // any GL object is touched.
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
  // Only level 0 was copied, so the smaller levels are rebuilt from it.
  if (destination.HasMipmaps()) dst.GenerateMips();
  // The pixels now exist only on the GPU side and the texture's CPU data is out of date. The flag
  // records this until ReadTexture brings the data back.
  if (auto* t2d = dynamic_cast<Texture2D*>(&destination)) t2d->SetGpuNewer(true);
  return true;
}

bool GlRenderDevice::ReadTexture(Texture& texture, std::vector<std::uint8_t>& bytes) {
  if (!GlTexture::Sync(texture).Read(bytes)) return false;
  // For a Texture2D the read also refreshes the CPU data, after which the two sides agree and the
  // flag is cleared. A failed read returns earlier and leaves both as they were.
  if (auto* t2d = dynamic_cast<Texture2D*>(&texture)) {
    t2d->MutableRawData() = bytes;
    t2d->SetGpuNewer(false);
  }
  return true;
}

bool GlRenderDevice::ReadPixels(Texture2D& destination, const RectI& source, int destX,
                                int destY) {
  // Reads from the active target, or from the screen if none is set. Rows are counted from the
  // bottom, as GL does, and are not flipped as they are in ReadScreen.
  RenderTexture& from = _active ? *_active : *_screen;
  GlTexture& gl = GlTexture::Sync(from);
  // Clip the rectangle to the source target and to the destination texture.
  int x0 = std::max(source.x, 0), y0 = std::max(source.y, 0);
  // Example in x: a source x of -10 and width of 50, a target 100 wide, destX 0 and a destination
  // 30 wide. The range becomes 0 to 40, destX moves to 10, and the destination's edge then cuts
  // the range to 0 to 20, filling columns 10 to 29.
  int x1 = std::min(source.x + source.width, gl.Width());
  int y1 = std::min(source.y + source.height, gl.Height());
  destX += x0 - source.x;
  destY += y0 - source.y;
  x1 = std::min(x1, x0 + destination.Width() - destX);
  y1 = std::min(y1, y0 + destination.Height() - destY);
  // Nothing left to copy counts as failure. A destination offset that is still negative after the
  // shift is refused, not clipped.
  if (x1 <= x0 || y1 <= y0 || destX < 0 || destY < 0) return false;
  const int w = x1 - x0, h = y1 - y0;
  std::vector<float> pixels(static_cast<std::size_t>(w) * h * 4);
  glNamedFramebufferReadBuffer(gl.Framebuffer(), GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.Framebuffer());
  // Rows arrive without padding, which the y * w + x indexing below relies on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The buffer size is given in bytes: the 4 here is the size of a float, while the 4 in the
  // allocation is the number of channels.
  glReadnPixels(x0, y0, w, h, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * 4),
                pixels.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      // Only SetPixel is called here; as with the white texture in the constructor, Apply is a
      // separate step, left to the caller.
      destination.SetPixel(destX + x, destY + y, {p[0], p[1], p[2], p[3]});
    }
  return true;
}

Image8 GlRenderDevice::ReadScreen() {
  GlTexture& gl = GlTexture::Sync(*_screen);
  GlPassTimes::Scope timed(_passTimes, "read", [] { return "screen"; }, gl.Width(), gl.Height());
  Image8 image(gl.Width(), gl.Height(), 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.Framebuffer());
  glNamedFramebufferReadBuffer(gl.Framebuffer(), GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadnPixels(0, 0, gl.Width(), gl.Height(), GL_RGBA, GL_UNSIGNED_BYTE,
                static_cast<GLsizei>(image.pixels.size()), image.pixels.data());
  // GL delivers the bottom row first, while callers expect the top row first.
  image.FlipRows();
  return image;
}

// ---- Temporaries ----

GlTemporaries::~GlTemporaries() {
  // Releasing only marks the pool entries as free. The map is cleared as well, so that the context
  // no longer names targets which the pool may hand to someone else.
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
  // A size computed by repeated halving can reach 0, so each side is raised to at least 1.
  width = std::max(1, width);
  height = std::max(1, height);
  // Depth is compared only as present or absent, so a request for 24 bits can receive an entry
  // made for 16. A reused target is not cleared and still holds its last user's pixels, so the
  // caller must clear it or overwrite all of it.
  for (PoolEntry& e : _pool) {
    RenderTexture& t = *e.texture;
    if (!e.inUse && t.Width() == width && t.Height() == height && t.Format() == format &&
        (e.depthBits > 0) == (depthBits > 0)) {
      e.inUse = true;
      e.lastUsedFrame = _frame;
      // The filter is not part of the match, so a reused target may still carry the previous
      // user's setting.
      t.SetFilter(filter);
      return e.texture;
    }
  }
  auto texture = std::make_shared<RenderTexture>(width, height, format, depthBits > 0, false);
  texture->SetName("TempBuffer " + std::to_string(_pool.size()));
  texture->SetFilter(filter);
  texture->SetWrap(WrapMode::Clamp);
  _pool.push_back({texture, depthBits, true, _frame});
  return texture;
}

void GlRenderDevice::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  // A texture that did not come from the pool matches no entry and is ignored.
  for (PoolEntry& e : _pool)
    if (e.texture == texture) {
      e.inUse = false;
      e.lastUsedFrame = _frame;
    }
}

void GlRenderDevice::TrimPool() {
  // An entry last used in frame 10 survives up to frame 14 and is dropped in frame 15, when the
  // difference of 5 exceeds the limit. Dropping it gives up only the pool's reference; a texture
  // still held elsewhere lives on.
  std::erase_if(_pool, [this](const PoolEntry& e) {
    // Entries nobody else holds any more are free, whatever their flag says.
    const bool orphan = e.texture.use_count() == 1;
    return (!e.inUse || orphan) && _frame - e.lastUsedFrame > kPoolKeepFrames;
  });
}

// ---- Command buffers ----

RenderTexture* GlRenderDevice::Resolve(const RenderTargetIdentifier& id,
                                       GlCommandContext& context) {
  switch (id.GetKind()) {
    // A texture that is not a render texture resolves to null, as it cannot be drawn into.
    case RenderTargetIdentifier::Kind::Texture: return dynamic_cast<RenderTexture*>(id.GetTexture());
    case RenderTargetIdentifier::Kind::Temporary: {
      auto it = context.temporaries.find(id.Id());
      if (it != context.temporaries.end()) return it->second.get();
      // A name set globally (a target of an earlier buffer) also resolves.
      return dynamic_cast<RenderTexture*>(_globals.GetTexture(id.Id()));
    }
    case RenderTargetIdentifier::Kind::CameraTarget:
      // The context's target is preferred over the active one, so CameraTarget keeps its meaning
      // after a command has switched the active target.
      return context.cameraTarget ? context.cameraTarget : (_active ? _active : _screen.get());
    case RenderTargetIdentifier::Kind::CurrentActive: return _active ? _active : _screen.get();
    case RenderTargetIdentifier::Kind::None: return nullptr;
  }
  return nullptr;
}

Texture* GlRenderDevice::ResolveTexture(const RenderTargetIdentifier& id,
                                        GlCommandContext& context) {
  // Resolve accepts only render textures, so a direct texture reference bypasses it; otherwise a
  // plain Texture2D could not be a blit source.
  if (id.GetKind() == RenderTargetIdentifier::Kind::Texture) return id.GetTexture();
  return Resolve(id, context);
}

void GlRenderDevice::RunCommands(const CommandBuffer& buffer, GlCommandContext& context) {
  for (const CommandBuffer::Command& command : buffer.Commands()) {
    // A return inside the visitor ends only the current command; the loop goes on with the next
    // one.
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, CommandBuffer::GetTemporaryRTCommand>) {
            // A negative size is a divisor of the camera's size: -2 with a camera width of 1170
            // gives 585, and -1 gives the full width.
            auto size = [&](int v, int camera) { return v < 0 ? std::max(1, camera / -v) : v; };
            auto t = GetTemporary(size(c.width, context.cameraSize.x),
                                  size(c.height, context.cameraSize.y), c.depthBits, c.format,
                                  c.filter);
            // The new target is taken while the old one of the same id is still in use, so the
            // pool cannot return the same texture for both. The old one is released only now.
            if (auto old = context.temporaries.find(c.id); old != context.temporaries.end())
              ReleaseTemporary(old->second);
            context.temporaries[c.id] = t;
            // A temporary is also a global texture of its name, as shaders expect.
            _globals.SetTexture(c.id, t);
          } else if constexpr (std::is_same_v<C, CommandBuffer::ReleaseTemporaryRTCommand>) {
            if (auto it = context.temporaries.find(c.id); it != context.temporaries.end()) {
              ReleaseTemporary(it->second);
              // From here on the id is no longer found in the context, and Resolve falls back to
              // the global texture of that name.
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
            // Only the pointer changes here; the framebuffer is bound by the clear or draw that
            // follows. A target that does not resolve leaves the active one in place.
            if (RenderTexture* t = Resolve(c.target, context)) _active = t;
          } else if constexpr (std::is_same_v<C, CommandBuffer::ClearRenderTargetCommand>) {
            BindTarget(_active);
            // glClear obeys the write masks, and an earlier pass may have turned depth or colour
            // writes off.
            glDepthMask(GL_TRUE);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(c.background.r, c.background.g, c.background.b, c.background.a);
            glClear((c.color ? GL_COLOR_BUFFER_BIT : 0u) | (c.depth ? GL_DEPTH_BUFFER_BIT : 0u));
          } else if constexpr (std::is_same_v<C, CommandBuffer::SetGlobalTextureCommand>) {
            Texture* t = ResolveTexture(c.texture, context);
            _globals.SetTexture(c.id, SharedOf(t));
          } else if constexpr (std::is_same_v<C, CommandBuffer::SetGlobalValueCommand>) {
            std::visit([&](const auto& v) {
              using V = std::decay_t<decltype(v)>;
              if constexpr (std::is_same_v<V, float>) _globals.SetFloat(c.id, v);
              else if constexpr (std::is_same_v<V, Vec4>) _globals.SetVector(c.id, v);
              else if constexpr (std::is_same_v<V, Mat4>) _globals.SetMatrix(c.id, v);
              else if constexpr (std::is_same_v<V, int>) _globals.SetInt(c.id, v);
            }, c.value);
          } else if constexpr (std::is_same_v<C, CommandBuffer::DrawMeshCommand>) {
            if (!c.mesh || !c.material) return;
            // A blit since the last draw may have left another framebuffer bound, so the active
            // target is bound again for each draw.
            BindTarget(_active);
            DrawMesh(*c.mesh, c.subMesh, c.matrix, *c.material, c.pass);
          }
        },
        command);
  }
}

void GlRenderDevice::ExecuteCommandBuffer(const CommandBuffer& buffer) {
  GlCommandContext context;
  RenderTexture& target = _active ? *_active : *_screen;
  // Fixed before the commands run, so CameraTarget and the relative sizes refer to the target that
  // was active at the start, whatever the buffer activates later.
  context.cameraTarget = &target;
  context.cameraSize = {target.Width(), target.Height()};
  // Declared after the context, and so destroyed before it: the destructor still finds the
  // context's map when it returns the temporaries.
  GlTemporaries temporaries(*this, &context);
  RunCommands(buffer, context);
}

// ---- Cameras ----

void GlRenderDevice::RenderCamera(Camera& camera) { _cameraRenderer->Render(camera); }

void GlRenderDevice::Render(Engine& engine) {
  // Advanced first, so that temporaries taken or released during this frame are stamped with its
  // number.
  ++_frame;
  _context.MakeCurrent();
  const Input& input = engine.GetInput();
  ResizeScreen(input.ScreenWidth(), input.ScreenHeight());
  _cameraRenderer->RenderAll(engine);
  // Clears a target left active by a camera or command buffer, so that later reads and blits to
  // the active target use the screen.
  _active = nullptr;
  TrimPool();
}

int GlRenderDevice::AddFrameSink(std::function<void(const Image8&)> sink) {
  _sinks.push_back({_nextSinkId, std::move(sink)});
  // Returns the id just stored and then advances the counter, so a removed sink's id is not handed
  // out again.
  return _nextSinkId++;
}

void GlRenderDevice::RemoveFrameSink(int id) {
  std::erase_if(_sinks, [id](const Sink& s) { return s.id == id; });
}

unsigned GlRenderDevice::WhiteTexture() { return GlTexture::Sync(*_white).Id(); }

void GlRenderDevice::EndFrame(Engine& engine) {
  if (auto* ui = engine.Service<UiSystem>()) {
    GlPassTimes::Scope timed(_passTimes, "draw", [] { return "UI"; }, _screen->Width(),
                             _screen->Height());
    _uiRenderer->Draw(ui->DrawList());
  }
  if (!_context.IsHeadless()) {
    _context.Present(GlTexture::Sync(*_screen).Framebuffer(), _screen->Width(), _screen->Height());
    _context.PollEvents();
    if (_context.WindowShouldClose()) engine.Quit();  // closing the window ends the run
  }
  // Reading the screen back makes the CPU wait for the GPU, so it is skipped when nobody wants the
  // image.
  if (_sinks.empty()) return;
  const Image8 frame = ReadScreen();
  // The loop runs over a copy of the list, so a sink may add or remove sinks while it is called.
  // Such a change takes effect from the next frame.
  for (const Sink& s : std::vector<Sink>(_sinks)) s.fn(frame);
}

// ---- Compute ----

bool GlRenderDevice::Dispatch(ComputeShader& shader, int kernel, int groupsX, int groupsY,
                              int groupsZ) {
  const GlProgram* program = _shaders->Kernel(shader, kernel);
  // Without a program for the kernel nothing is dispatched, and the caller learns of it through
  // the result.
  if (!program) return false;
  GlPassTimes::Scope timed(_passTimes, "compute", [&] { return shader.Name(); }, groupsX, groupsY);
  // The kernel's own bindings take priority over the properties shared by the whole shader, and
  // those over the globals.
  program->Apply({shader.KernelBindings(kernel), &shader.Properties(), &_globals},
                 GlTexture::Sync(*_white).Id());
  // A negative count cast to unsigned would become a huge one; clamped to 0, the dispatch does no
  // work.
  glDispatchCompute(static_cast<GLuint>(std::max(0, groupsX)), static_cast<GLuint>(std::max(0, groupsY)),
                    static_cast<GLuint>(std::max(0, groupsZ)));
  // Shader writes to buffers and images are not ordered with later GL commands by themselves. The
  // barrier makes them visible to the draws, copies and GetBufferData calls that follow.
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  return true;
}

bool GlRenderDevice::GetBufferData(GpuBuffer& buffer, void* out, std::size_t size) {
  // Checked before Sync, so that a released buffer is not given a GL counterpart just for the
  // read.
  if (buffer.IsReleased()) {
    Log::Error("GetBufferData on a released buffer");
    return false;
  }
  return GlBuffer::Sync(buffer).Read(out, size);
}

}  // namespace kelvaron
