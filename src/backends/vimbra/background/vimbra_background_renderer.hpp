#pragma once
// The AR runtime's background renderer: a renderer on the AR camera's object that draws the
// camera image behind everything. Its shared material has the camera image as main texture
// ("_MainTex", refreshed every frame from the runtime's RGBA camera image) and the display UVs
// ("_UvTopLeftRight", "_UvBottomLeftRight") that map the screen onto the image; without a material
// from the scene it draws with "shaders/ar_background.glsl". Setting another shared material
// swaps the background material; the texture and UVs follow to it.
//
// The draw is a full-screen quad in the background queue, only for the camera on the same object.
#include <memory>
#include <vector>

#include "engine/rendering/renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron {

class ArCpuImage;
class Material;
class Mesh;

class VimbraBackgroundRenderer : public Renderer {
 public:
  static const char* const kDefaultShader;  // "shaders/ar_background.glsl"

  VimbraBackgroundRenderer();

  void OnCreate() override;
  void LateUpdate() override;
  // Reads this frame's camera image and display UVs into the material (LateUpdate does it).
  void UpdateBackground();

  const std::shared_ptr<Texture2D>& CameraTexture() const { return _cameraTexture; }
  // A material that draws the camera image as the background with this frame's display UVs.
  static std::shared_ptr<Material> CreateBackgroundMaterial();
  // This frame's display UVs onto a background material.
  static void SetDisplayUvs(Material& material, const DisplayUvs& uvs);

  void CollectRenderItems(const Camera& camera, std::vector<RenderItem>& out) override;
  // Around the camera, so that culling never drops the background.
  Bounds WorldBounds() const override;

 protected:
  Mesh* DrawnMesh() const override { return _quad.get(); }

 private:
  void BindToMaterial();

  std::shared_ptr<Texture2D> _cameraTexture;
  std::shared_ptr<Mesh> _quad;
};

// Loads an RGBA camera image (pixel stride 4) into `texture`, reallocated to RGBA8 at the image's
// size when needed. False, texture unchanged, when the image is not available or malformed.
bool LoadCameraImageIntoTexture(const ArCpuImage& image, Texture2D& texture);

}  // namespace kelvaron
