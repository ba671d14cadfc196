/*
 * Sets up the occlusion effect in a scene and measures it by switching things off between renders.
 * The full frame comes first, and its depth is read back before anything changes; then the effect
 * goes off, then the virtual objects too. Both are switched on again before the pixels are
 * tallied, so the scene can be judged again.
 */
#include "evaluation/occlusion_scene.hpp"

#include <cstring>

#include "core/math_ops.hpp"
#include "depth/background/background_texture_provider.hpp"
#include "depth/binding/depth_texture_controller.hpp"
#include "shared/occlusion_image_effect.hpp"
#include "shared/occlusion_image_effect_factory.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron::evaluation {

OcclusionImageEffect* AddOcclusionEffect(ArScene& scene, bool blur) {
  scene.engine.CreateObject("Background texture")->AddComponent<BackgroundTextureProvider>();
  scene.engine.CreateObject("Depth")->AddComponent<DepthTextureController>();
  SceneObject* object = scene.engine.CreateObject("Occlusion");
  // Kept inactive until the shader fields are filled in, so that activation finds them set; the
  // effect is fetched only after that.
  object->SetActive(false);
  auto* factory = object->AddComponent<OcclusionImageEffectFactory>();
  factory->OcclusionShader = Shader::Find("shaders/occlusion.glsl");
  if (blur) factory->BlurShader = Shader::Find("shaders/blur.glsl");
  object->SetActive(true);
  return factory->Effect();
}

Result<OcclusionTally> JudgeOcclusionEffect(ArScene& scene, OcclusionImageEffect& effect,
                                            const std::vector<Renderer*>& objects) {
  return JudgeOcclusionEffect(scene, effect, objects, WorldDepth(scene.runtime->CurrentFrame()));
}

Result<OcclusionTally> JudgeOcclusionEffect(ArScene& scene, OcclusionImageEffect& effect,
                                            const std::vector<Renderer*>& objects, const RealDepth& realDepth,
                                            int margin) {
  OcclusionRenders renders;
  renders.occluded = scene.Render(3);
  // Window depth of the virtual scene, GL rows (bottom first), as the effect saw it.
  auto* depthTexture = scene.Device().Globals().GetTexture(PropertyToId("_CameraDepthTexture"));
  if (!depthTexture) return Fail("the camera published no depth texture");
  std::vector<std::uint8_t> bytes;
  // Both failures up to here return before anything has been disabled, so the scene needs no
  // restoring.
  if (!scene.Device().ReadTexture(*depthTexture, bytes)) return Fail("cannot read the camera's depth texture");
  renders.windowDepth.resize(bytes.size() / 4);
  // Treats every four bytes as one float; copying avoids reading floats through a byte pointer.
  std::memcpy(renders.windowDepth.data(), bytes.data(), renders.windowDepth.size() * 4);

  effect.SetEnabled(false);
  renders.plain = scene.Render();
  for (auto* r : objects) r->SetEnabled(false);
  renders.camera = scene.Render();
  // Every listed renderer ends up enabled, whatever its state before the call.
  for (auto* r : objects) r->SetEnabled(true);
  effect.SetEnabled(true);

  // Reported as a failure here, since the tally would answer a wrong size with plain zeros.
  if (renders.windowDepth.size() != std::size_t(renders.occluded.width) * renders.occluded.height)
    return Fail("the camera's depth texture is not the screen's size");
  renders.inverseProjection = math::Inverse(scene.camera->ProjectionMatrix());
  // The limit is the sum of both settings: an offset of 0.05 and a transition of 0.1 leave pixels
  // up to 0.15 behind the surface unjudged.
  return TallyOcclusion(renders, realDepth, effect.OcclusionOffset + effect.TransitionSize, effect.MaximumOcclusionDistance, margin);
}

}  // namespace kelvaron::evaluation
