/*
 * Renders an occlusion map from a command buffer on the camera, blurs it if a blur shader is
 * given, and composites it with the finished image. OnCreate builds the materials first, because
 * both the depth texture controller and the recorded buffer take hold of them. OnEnable and
 * OnDisable attach and detach the buffer and the session listener. Update eases the strength
 * towards its target and re-records the buffer when the map size option changes. The buffer hands
 * its result to the composite through a global texture, and the session flag decides in
 * OnRenderImage whether the composite runs.
 */
#include "shared/occlusion_image_effect.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "depth/binding/depth_texture_controller.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"
#include "platform/ar/ar_session.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

const std::string OcclusionImageEffect::_currentDepthTexturePropertyName = "_CurrentDepthTexture";
const char* const OcclusionImageEffect::kCommandBufferName = "Auxilary occlusion textures";

namespace {
const char* const kOcclusionTransparency = "_OcclusionTransparency";
const char* const kOcclusionOffsetMeters = "_OcclusionOffsetMeters";
const char* const kTransitionSize = "_TransitionSize";
const char* const kMaximumOcclusionDistance = "_MaximumOcclusionDistance";
const char* const kMaximumOcclusionDistanceTransition = "_MaximumOcclusionDistanceTransition";
const char* const kOcclusionMap = "_OcclusionMap";
const char* const kTempTexture = "_TempTexture";
const char* const kOcclusionMapBlurred = "_OcclusionMapBlurred";
const char* const kBlurSize = "_BlurSize";

// The occlusion map is rendered where forward opaque geometry ends; the G-buffer point serves a
// deferred path.
constexpr CameraEvent kEvents[] = {CameraEvent::AfterForwardOpaque, CameraEvent::AfterGBuffer};
}  // namespace

OcclusionImageEffect::OcclusionImageEffect(std::shared_ptr<Shader> occlusionShader,
                                           std::shared_ptr<Shader> blurShader,
                                           float occlusionOffset)
    : OcclusionShader(std::move(occlusionShader)),
      BlurShader(std::move(blurShader)),
      BlurSize(20),
      OcclusionTransparency(1),
      OcclusionOffset(occlusionOffset),
      TransitionSize(0.1f) {}

// Covers the fraction deltaTime * fadeVelocity of the remaining gap: from 0 towards 1 at velocity
// 4 and 0.05 s a frame, the strength goes 0, 0.2, 0.36. On a long frame that fraction can exceed 1
// and overshoot, which the clamp catches. The inner max keeps the upper bound from falling below
// 0, since std::clamp is undefined for crossed bounds.
float OcclusionImageEffect::StepStrength(float current, float target, float deltaTime,
                                         float fadeVelocity, float maximum) {
  current += (target - current) * deltaTime * fadeVelocity;
  // Clamping to the target strength (not to 1) makes a lowered strength apply at once.
  return std::clamp(current, 0.0f, std::max(0.0f, maximum));
}

void OcclusionImageEffect::OnCreate() {
  // The strength starts at its target instead of fading in, and has to be set before
  // BuildMaterials copies it into the material.
  _currentOcclusionTransparency = OcclusionTransparency;
  BuildMaterials();
  _camera = GetComponent<Camera>();
  // OR-ed in, so that depth modes already requested on this camera stay set.
  if (_camera) _camera->DepthTextureMode |= kDepthTextureDepth;
  RegisterWithDepthTextureController();
  BuildCommandBuffer();
}

// The offset and the two maximum distances go to the material only here, whereas Update sends the
// strength and the transition size again.
void OcclusionImageEffect::BuildMaterials() {
  if (!OcclusionShader)
    Log::Error("OcclusionImageEffect on '" + GetObject().Name() +
               "' has no occlusion shader; it draws with the fallback shader.");
  _occlusionMaterial = std::make_shared<Material>(OcclusionShader);
  _occlusionMaterial->SetFloat(kOcclusionTransparency, _currentOcclusionTransparency);
  _occlusionMaterial->SetFloat(kOcclusionOffsetMeters, OcclusionOffset);
  _occlusionMaterial->SetFloat(kTransitionSize, TransitionSize);
  _occlusionMaterial->SetFloat(kMaximumOcclusionDistance, MaximumOcclusionDistance);
  _occlusionMaterial->SetFloat(kMaximumOcclusionDistanceTransition,
                               MaximumOcclusionDistanceTransition);
  // A null blur material is what tells BuildCommandBuffer to leave out the blur passes.
  _blurMaterial = BlurShader ? std::make_shared<Material>(BlurShader) : nullptr;
}

void OcclusionImageEffect::RegisterWithDepthTextureController() {
  auto* controller = GetEngine().FindObjectOfType<DepthTextureController>(true);
  if (!controller) {
    // Without a controller the material never receives real depth, so nothing is occluded.
    Log::Error(
        "OcclusionImageEffect needs a DepthTextureController in the scene; nothing will "
        "be occluded.");
    return;
  }
  // The controller's list holds on to the material from here on, which is why OnDestroy and
  // SetDepthTexture take it out again.
  controller->Materials.push_back(_occlusionMaterial);
}

// Only records the passes; they run when the camera reaches the events the buffer is attached to.
// Each call makes a new buffer object, so a previous one must already be detached.
void OcclusionImageEffect::BuildCommandBuffer() {
  _commandBuffer = std::make_shared<CommandBuffer>(kCommandBufferName);
  CommandBuffer& cb = *_commandBuffer;
  const int occlusionMap = PropertyToId(kOcclusionMap);
  const int downsample = std::max(1, BlurDownsample);
  _builtFullSize = FullSizeOcclusionMap;
  // Unblurred, the map is shown as it is: at full size, so that its edges stay sharp. Blurred,
  // at a quarter of the camera's size (half of it over BlurDownsample), blurred there too.
  const int mapSize = _blurMaterial && !FullSizeOcclusionMap ? -2 * downsample : -1;
  // A negative size means the camera's size divided by that number: with blur and BlurDownsample
  // 2, mapSize is -4, and a 1080 x 2340 camera gets a 270 x 585 map.
  cb.GetTemporaryRT(occlusionMap, mapSize, mapSize, 0, FilterMode::Bilinear);
  cb.Blit(RenderTargetIdentifier::CameraTarget(), RenderTargetIdentifier::TemporaryId(occlusionMap),
          _occlusionMaterial, 0);
  // Without a blur the raw map is published under the blurred map's name, so the composite can
  // read the same property in both cases.
  if (!_blurMaterial) {
    cb.SetGlobalTexture(kOcclusionMapBlurred, RenderTargetIdentifier::TemporaryId(occlusionMap));
    return;
  }
  const int temp = PropertyToId(kTempTexture);
  const int blurred = PropertyToId(kOcclusionMapBlurred);
  cb.GetTemporaryRT(temp, mapSize, mapSize, 0, FilterMode::Bilinear);
  // Reduced, the blurred map stays at the map's size too: the composite reads it filtered, and a
  // map blurred over 20 screen pixels has nothing finer that a larger one would keep.
  const int blurredSize = FullSizeOcclusionMap ? -downsample : mapSize;
  cb.GetTemporaryRT(blurred, blurredSize, blurredSize, 0, FilterMode::Bilinear);
  // The blur goes through an intermediate texture because a pass cannot read the texture it is
  // writing: pass 0 fills the intermediate, pass 1 reads it into the final map.
  cb.Blit(RenderTargetIdentifier::TemporaryId(occlusionMap),
          RenderTargetIdentifier::TemporaryId(temp), _blurMaterial, 0);
  cb.Blit(RenderTargetIdentifier::TemporaryId(temp), RenderTargetIdentifier::TemporaryId(blurred),
          _blurMaterial, 1);
  // Makes the temporary visible to materials drawn after this buffer, which is how the composite
  // gets at it.
  cb.SetGlobalTexture(blurred, RenderTargetIdentifier::TemporaryId(blurred));
}

void OcclusionImageEffect::OnEnable() {
  auto* session = GetEngine().Service<IArSession>();
  // A negative id means that no listener is registered, so enabling twice does not add a second
  // one.
  if (session && _sessionListener < 0) {
    _sessionListener =
        session->AddEnabledListener([this](bool enabled) { OnSessionSetEnabled(enabled); });
    // The runtime tells later listeners only about later changes: start from its current state.
    OnSessionSetEnabled(session->IsEnabled());
  }
  AttachCommandBuffer(true);
}

void OcclusionImageEffect::AttachCommandBuffer(bool attach) {
  // Does nothing until OnCreate has found a camera and recorded a buffer. Attaching and detaching
  // share one loop so that they cover the same events.
  if (!_camera || !_commandBuffer) return;
  for (CameraEvent event : kEvents) {
    if (attach) _camera->AddCommandBuffer(event, _commandBuffer);
    else _camera->RemoveCommandBuffer(event, _commandBuffer.get());
  }
}

void OcclusionImageEffect::OnDisable() {
  // The listener captures this, so it must be removed before the component goes away; resetting
  // the id lets the next OnEnable register again.
  if (_sessionListener >= 0)
    if (auto* session = GetEngine().Service<IArSession>())
      session->RemoveEnabledListener(_sessionListener);
  _sessionListener = -1;
  AttachCommandBuffer(false);
}

void OcclusionImageEffect::OnDestroy() {
  // The controller would otherwise keep feeding a material nothing draws with any more.
  if (auto* controller = GetEngine().FindObjectOfType<DepthTextureController>(true))
    std::erase(controller->Materials, _occlusionMaterial);
}

// The flag gates only the composite in OnRenderImage; the command buffer and the fading in Update
// carry on regardless.
void OcclusionImageEffect::OnSessionSetEnabled(bool sessionEnabled) {
  _sessionEnabled = sessionEnabled;
}

void OcclusionImageEffect::SetDepthTexture(std::shared_ptr<Texture> texture) {
  // Taken off the controller's list first, or the controller would go on feeding its own texture
  // to the material. Only OnCreate registers the material, so the effect stays with textures set
  // by hand afterwards.
  if (auto* controller = GetEngine().FindObjectOfType<DepthTextureController>(true))
    std::erase(controller->Materials, _occlusionMaterial);
  // Before OnCreate there is no material, and the texture passed in is then not kept.
  if (_occlusionMaterial)
    _occlusionMaterial->SetTexture(_currentDepthTexturePropertyName, std::move(texture));
}

void OcclusionImageEffect::Update() {
  if (_commandBuffer && _builtFullSize != FullSizeOcclusionMap) {
    // Detaching has to come first: removal goes by the pointer in _commandBuffer, which
    // BuildCommandBuffer replaces.
    AttachCommandBuffer(false);
    BuildCommandBuffer();
    AttachCommandBuffer(true);
  }
  // Switching off changes only the target, not the maximum passed to StepStrength. The strength
  // therefore fades to 0, where a maximum of 0 would cut it off in one frame.
  const float target = OcclusionEnabled ? OcclusionTransparency : 0.0f;
  _currentOcclusionTransparency =
      StepStrength(_currentOcclusionTransparency, target, GetEngine().GetTime().DeltaTime(),
                   OcclusionFadeVelocity, OcclusionTransparency);
  if (_occlusionMaterial) {
    _occlusionMaterial->SetFloat(kOcclusionTransparency, _currentOcclusionTransparency);
    _occlusionMaterial->SetFloat(kTransitionSize, TransitionSize);
  }
  // A divisor below 1 would leave no blurred map at all; the buffer treats it as 1, and so here.
  const float downsample = static_cast<float>(std::max(1, BlurDownsample));
  // Set globally and not on the blur material, so a second effect on the same device would
  // overwrite it. The defaults send 20 / 2 = 10.
  if (auto* device = GetEngine().Service<IRenderDevice>())
    device->SetGlobalFloat(kBlurSize, BlurSize / downsample);
}

void OcclusionImageEffect::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
  auto* device = GetEngine().Service<IRenderDevice>();
  // Without a render device nothing is written to the destination.
  if (!device) return;
  // Until the session is known to run, the image passes through unoccluded.
  if (_sessionEnabled && _occlusionMaterial)
    device->Blit(&source, &destination, _occlusionMaterial.get(), 1);
  else
    device->Blit(&source, &destination, nullptr, -1);
}

KELVARON_REGISTER_CLASS(OcclusionImageEffect, [](auto& c) {
  c.Field("OcclusionShader", &OcclusionImageEffect::OcclusionShader);
  c.Field("BlurShader", &OcclusionImageEffect::BlurShader);
  c.Field("BlurSize", &OcclusionImageEffect::BlurSize);
  c.Field("BlurDownsample", &OcclusionImageEffect::BlurDownsample);
  c.Field("FullSizeOcclusionMap", &OcclusionImageEffect::FullSizeOcclusionMap);
  c.Field("OcclusionTransparency", &OcclusionImageEffect::OcclusionTransparency);
  c.Field("OcclusionOffset", &OcclusionImageEffect::OcclusionOffset);
  c.Field("OcclusionEnabled", &OcclusionImageEffect::OcclusionEnabled);
  c.Field("OcclusionFadeVelocity", &OcclusionImageEffect::OcclusionFadeVelocity);
  c.Field("TransitionSize", &OcclusionImageEffect::TransitionSize);
  c.Field("MaximumOcclusionDistance", &OcclusionImageEffect::MaximumOcclusionDistance);
  c.Field("MaximumOcclusionDistanceTransition",
          &OcclusionImageEffect::MaximumOcclusionDistanceTransition);
})

}  // namespace kelvaron
