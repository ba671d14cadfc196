/*
 * Blits a source to a destination through a material, in two steps when its shader has the reduced
 * pass and in one otherwise. The order matters in the two-step path: the small target is filled,
 * bound, read by the main pass, unbound and only then released.
 */
#include "effects/reduced_pass_blit.hpp"

#include <algorithm>
#include <memory>

#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

void BlitWithReducedPass(IRenderDevice& device, Texture& source, RenderTexture* destination,
                         Material& material, int pass) {
  const Shader* shader = material.GetShader();
  const int reducedPass = shader ? shader->FindPass(kReducedPassName) : -1;
  if (reducedPass < 0) {
    device.Blit(&source, destination, &material, pass);
    return;
  }
  // Integer division rounds down, so a side of 1 pixel would become 0 without the lower bound;
  // 1081 gives 540.
  const auto reduced = device.GetTemporary(std::max(1, source.Width() / kReducedDivisor),
                                           std::max(1, source.Height() / kReducedDivisor), 0,
                                           TextureFormat::RGBA8, FilterMode::Bilinear);
  device.Blit(&source, reduced.get(), &material, reducedPass);
  material.SetTexture(kReducedTextureName, reduced);
  device.Blit(&source, destination, &material, pass);
  // The pool's target is another's next frame: the material keeps no hold on it.
  material.SetTexture(kReducedTextureName, std::shared_ptr<Texture>());
  device.ReleaseTemporary(reduced);
}

}  // namespace kelvaron
