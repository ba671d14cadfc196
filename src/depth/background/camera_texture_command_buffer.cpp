/*
 * Records the camera copy as a fixed sequence: reserve the target, draw into it, publish it. One
 * property id names both the temporary target and the global texture.
 */
#include "depth/background/camera_texture_command_buffer.hpp"

#include "engine/rendering/command_buffer.hpp"
#include "engine/rendering/material.hpp"

namespace kelvaron {

std::shared_ptr<CommandBuffer> BuildCameraTextureCommandBuffer(
    const std::shared_ptr<Material>& backgroundMaterial, int& backgroundTextureId) {
  auto buffer = std::make_shared<CommandBuffer>("Camera texture");
  backgroundTextureId = PropertyToId("_BackgroundTexture");
  const auto target = RenderTargetIdentifier::TemporaryId(backgroundTextureId);
  buffer->GetTemporaryRT(backgroundTextureId, -1, -1, 0, FilterMode::Bilinear);
  if (backgroundMaterial)
    buffer->Blit(RenderTargetIdentifier(backgroundMaterial->MainTexture()), target,
                 backgroundMaterial);
  buffer->SetGlobalTexture(backgroundTextureId, target);
  return buffer;
}

}  // namespace kelvaron
