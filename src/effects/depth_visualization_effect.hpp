#pragma once
// DepthVisualizationEffect: a full-screen camera effect that shows the depth image in colour: each
// screen pixel's depth (through the display UVs) looked up in RampTexture up to
// MaximumVisualizationDistance, over the camera image at CameraViewOpacity.
//
// Its object must carry a camera, whose depth texture mode it sets to depth. Hooks: on creation
// (finds the shader "Hidden/DepthVisualisationEffect." unless one is set, makes the material and a
// 2 x 2 depth texture), image post-processing (refreshes the depth texture from the AR runtime and
// the material's values, then draws). The depth texture keeps the 5-6-5 layout of the runtime's
// depth textures (millimetres in the texel's bits), as every depth shader decodes it.
//
// Without a shader (none set and none of that name) no material is made from nothing: the error is
// logged once and the image passes through unchanged.
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class Material;
class Shader;
class Texture2D;

class DepthVisualizationEffect : public Component {
 public:
  static constexpr const char* kShaderName = "Hidden/DepthVisualisationEffect.";

  std::shared_ptr<Shader> DepthVisualizationEffectShader;
  std::shared_ptr<Texture2D> RampTexture;
  float CameraViewOpacity = 0;
  float MaximumVisualizationDistance = 6;  // metres

  void OnCreate() override;
  void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;
  bool HasRenderImage() const override { return true; }

  Material* GetMaterial() const { return _material.get(); }
  const std::shared_ptr<Texture2D>& DepthTexture() const { return _depthTexture; }

 private:
  void MakeMaterial();
  void UpdateShaderVariables();

  Ref<Camera> _camera;
  std::shared_ptr<Material> _material;
  std::shared_ptr<Texture2D> _depthTexture;
  bool _reportedMissingShader = false;
};

}  // namespace kelvaron
