/*
 * Draws the AR camera image behind the scene as one full-screen quad. Each LateUpdate binds the
 * camera texture to whatever shared material is set, loads the session's current image into that
 * texture and passes the display UVs on to the material. CollectRenderItems then hands out the
 * quad with the same material. The texture object stays the same throughout, with only its
 * contents and size changing, so materials can keep hold of it.
 */
#include "backends/vimbra/background/vimbra_background_renderer.hpp"

#include <cstring>

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/render_state.hpp"
#include "engine/rendering/shader.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

const char* const VimbraBackgroundRenderer::kDefaultShader = "shaders/ar_background.glsl";

namespace {
// Corners in clip space; the background shader places them as they are.
std::shared_ptr<Mesh> FullScreenQuad() {
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
  mesh->SetUVs({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  // Both triangles wind clockwise with y up: 0, 2, 1 runs bottom left, top left, bottom right.
  mesh->SetTriangles({0, 2, 1, 1, 2, 3});
  return mesh;
}
}  // namespace

// The 2 x 2 size is a placeholder; the first valid camera image reallocates the texture to its own
// size.
VimbraBackgroundRenderer::VimbraBackgroundRenderer()
    : _cameraTexture(std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA8, false)),
      _quad(FullScreenQuad()) {
  _cameraTexture->SetWrap(WrapMode::Clamp);
  _cameraTexture->SetName("Camera image");
}

std::shared_ptr<Material> VimbraBackgroundRenderer::CreateBackgroundMaterial() {
  auto material = std::make_shared<Material>(Shader::Find(kDefaultShader));
  material->SetName("AR background");
  material->SetFloat("_Brightness", 1);
  material->SetFloat("_ShowColorOnly", 1);
  material->SetRenderQueue(RenderQueue::kBackground);
  return material;
}

// Two corners share a vector: the left one in xy, the right one in zw.
void VimbraBackgroundRenderer::SetDisplayUvs(Material& material, const DisplayUvs& uvs) {
  material.SetVector("_UvTopLeftRight",
                     Vec4(uvs.TopLeft.x, uvs.TopLeft.y, uvs.TopRight.x, uvs.TopRight.y));
  material.SetVector("_UvBottomLeftRight", Vec4(uvs.BottomLeft.x, uvs.BottomLeft.y,
                                                uvs.BottomRight.x, uvs.BottomRight.y));
}

void VimbraBackgroundRenderer::OnCreate() {
  // A material the scene has already assigned is kept.
  if (!SharedMaterial()) SetSharedMaterial(CreateBackgroundMaterial());
  BindToMaterial();
}

// Called on every update, so a newly swapped material gets the texture without being announced;
// the comparison skips the write when it is already bound.
void VimbraBackgroundRenderer::BindToMaterial() {
  if (Material* material = SharedMaterial())
    if (material->GetTexture("_MainTex") != _cameraTexture)
      material->SetMainTexture(_cameraTexture);
}

void VimbraBackgroundRenderer::LateUpdate() {
  UpdateBackground();
}

void VimbraBackgroundRenderer::UpdateBackground() {
  BindToMaterial();
  const IArSession* session = GetEngine().Service<IArSession>();
  // Without a session the texture and UVs keep their last values, but the material stays bound.
  if (!session) return;
  const IArFrame& frame = session->Frame();
  // A frame without a usable image leaves the previous one showing; the result is not needed here.
  LoadCameraImageIntoTexture(frame.AcquireCameraRgba(), *_cameraTexture);
  if (Material* material = SharedMaterial()) SetDisplayUvs(*material, frame.GetDisplayUvs());
}

void VimbraBackgroundRenderer::CollectRenderItems(const Camera& camera,
                                                  std::vector<RenderItem>& out) {
  // Any other camera gets no background from this renderer. The matrix is the identity because the
  // quad is already in clip space.
  if (&camera.GetObject() != &GetObject()) return;
  if (Material* material = SharedMaterial()) out.push_back({_quad.get(), 0, Mat4(1.0f), material});
}

Bounds VimbraBackgroundRenderer::WorldBounds() const {
  return {GetTransform().Position(), Vec3(1e4f)};
}

bool LoadCameraImageIntoTexture(const ArCpuImage& image, Texture2D& texture) {
  if (!image.Valid() || image.PlaneCount() < 1) return false;
  const int width = image.Width();
  const int height = image.Height();
  const ArImagePlane plane = image.Plane(0);
  if (width <= 0 || height <= 0 || !plane.Data || plane.PixelStride != 4) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // The last row need not carry its padding. At 640 x 480 with a stride of 2816, 2816 * 479 + 2560
  // = 1351424 bytes are enough, not 2816 * 480. The sum is made in 64 bits so that large strides
  // don't overflow.
  const long long needed = static_cast<long long>(plane.RowStride) * (height - 1) + width * 4LL;
  if (plane.RowStride < width * 4 || plane.DataLength < needed) return false;
  if (texture.Width() != width || texture.Height() != height ||
      texture.Format() != TextureFormat::RGBA8)
    texture.Reinitialize(width, height, TextureFormat::RGBA8, false);
  // Taken after any reallocation, so that the reference is to the buffer at its new size.
  std::vector<std::uint8_t>& bytes = texture.MutableRawData();
  // Row by row, because source rows may be padded while the texture's are tightly packed.
  for (int y = 0; y < height; ++y)
    std::memcpy(bytes.data() + rowBytes * static_cast<std::size_t>(y),
                plane.Data + static_cast<std::ptrdiff_t>(plane.RowStride) * y, rowBytes);
  texture.SetGpuNewer(false);
  texture.Apply();
  return true;
}

KELVARON_REGISTER_CLASS(VimbraBackgroundRenderer, [](auto& c) { c.template Base<Renderer>(); })

}  // namespace kelvaron
