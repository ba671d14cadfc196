#pragma once
// The full-screen occlusion effect of the AR camera. While the camera renders, a command buffer
// turns the virtual scene's depth (the camera depth texture) and the real depth into an occlusion
// map and blurs it; the image post-processing then lets the camera image show through wherever
// virtual pixels lie behind real surfaces. The strength fades in and out.
//
// Created by OcclusionImageEffectFactory, which hands over the shaders and the offset before the
// effect's set-up runs (the constructor below); the set-up builds the materials from them.
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Camera;
class CommandBuffer;
class Material;
class RenderTexture;
class Shader;
class Texture;

class OcclusionImageEffect : public Component {
 public:
  std::shared_ptr<Shader> OcclusionShader;  // pass 0: occlusion map; pass 1: composite
  std::shared_ptr<Shader> BlurShader;       // optional; passes 0 and 1 blur the map
  float BlurSize = 20;                      // before down-sampling
  int BlurDownsample = 2;
  // The occlusion map and both blur passes at half the size of the blurred map the camera's size
  // over BlurDownsample makes (a quarter of the camera's, with BlurDownsample 2) unless this is
  // set; set, the map and the blur's first pass run at the camera's full size and the second
  // writes the blurred map at the camera's size over BlurDownsample. Reduced, the blur's taps span
  // the same part of the screen for a sixteenth of the pixels (at 540 x 1170 on the software
  // rasteriser, one thread: 9 ms a frame for the map and the first pass at full size, 2.3 ms at a
  // quarter, and the second pass 3.3 ms into half size, 0.9 ms at a quarter). The composite
  // reads the blurred map filtered, and the occlusion ground truth holds either way (the map's
  // edges are blurred over 20 screen pixels in any case).
  bool FullSizeOcclusionMap = false;
  float OcclusionTransparency = 1;  // target strength, 0..1
  float OcclusionOffset = 0.08f;    // metres
  bool OcclusionEnabled = true;
  float OcclusionFadeVelocity = 4;  // 1/s
  float TransitionSize = 0.1f;      // metres
  float MaximumOcclusionDistance = 4;
  float MaximumOcclusionDistanceTransition = 0.3f;

  static const std::string _currentDepthTexturePropertyName;  // "_CurrentDepthTexture"
  static const char* const kCommandBufferName;                // "Auxilary occlusion textures"

  OcclusionImageEffect() = default;
  // The factory's hand-over: shaders and offset, strength 1, blur size 20, transition 0.1 m.
  OcclusionImageEffect(std::shared_ptr<Shader> occlusionShader, std::shared_ptr<Shader> blurShader,
                       float occlusionOffset);

  // Occlude against `texture` from now on instead of the depth texture controller's texture.
  void SetDepthTexture(std::shared_ptr<Texture> texture);
  // The AR session's enabled notification.
  void OnSessionSetEnabled(bool sessionEnabled);

  // One step of the strength: towards the target at `fadeVelocity`, clamped to 0..`maximum`.
  static float StepStrength(float current, float target, float deltaTime, float fadeVelocity,
                            float maximum);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;
  bool HasRenderImage() const override { return true; }

  float CurrentOcclusionTransparency() const { return _currentOcclusionTransparency; }
  bool SessionEnabled() const { return _sessionEnabled; }
  const std::shared_ptr<Material>& OcclusionMaterial() const { return _occlusionMaterial; }
  const std::shared_ptr<Material>& BlurMaterial() const { return _blurMaterial; }
  const std::shared_ptr<CommandBuffer>& GetCommandBuffer() const { return _commandBuffer; }

 private:
  void BuildMaterials();
  void RegisterWithDepthTextureController();
  void BuildCommandBuffer();
  void AttachCommandBuffer(bool attach);

  Ref<Camera> _camera;
  std::shared_ptr<Material> _occlusionMaterial;
  std::shared_ptr<Material> _blurMaterial;
  bool _sessionEnabled = false;
  std::shared_ptr<CommandBuffer> _commandBuffer;
  bool _builtFullSize = false;  // FullSizeOcclusionMap as the buffer was built
  float _currentOcclusionTransparency = 1;
  int _sessionListener = -1;
};

}  // namespace kelvaron
