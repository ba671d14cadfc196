/*
 * Fills the placeholder texture with one constant depth at start and binds it to the listed
 * materials, with no AR session involved. Update repeats just the UV corners, so a change to Depth
 * after Start does not reach the texture.
 */
#include "depth/binding/attach_fake_depth_texture_to_material.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"

namespace kelvaron {

void AttachFakeDepthTextureToMaterial::UpdateScreenOrientationOnMaterial(Material& material) {
  // Packed as in SetDisplayUvs, two corners per vector: top left (1,1), top right (1,0), bottom
  // left (0,1), bottom right (0,0).
  material.SetVector(_topLeftRightPropertyName, Vec4(1, 1, 1, 0));
  material.SetVector(_bottomLeftRightPropertyName, Vec4(0, 1, 0, 0));
}

void AttachFakeDepthTextureToMaterial::Start() {
  _depthTexture = CreatePlaceholderTexture(FilterMode::Bilinear);
  // Clamping comes before the narrowing cast, so 40000 becomes 32767 instead of wrapping to a
  // negative number. The unsigned type keeps the bit pattern for the byte split below.
  const auto value =
      static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(Depth, -32768, 32767)));
  const std::size_t texels =
      static_cast<std::size_t>(_depthTexture->Width()) * _depthTexture->Height();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(texels * 2);
  for (std::size_t i = 0; i < texels; ++i) {
    // The default 2000 is 0x07D0, stored as D0 07; four texels make 8 bytes.
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));  // little-endian: low byte first
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  _depthTexture->LoadRawTextureData(bytes.data(), bytes.size());
  _depthTexture->Apply();
  for (const auto& material : Materials) {
    if (!material) continue;
    material->SetTexture(_currentDepthTexturePropertyName, _depthTexture);
    UpdateScreenOrientationOnMaterial(*material);
  }
}

void AttachFakeDepthTextureToMaterial::Update() {
  for (const auto& material : Materials)
    if (material) UpdateScreenOrientationOnMaterial(*material);
}

KELVARON_REGISTER_CLASS(AttachFakeDepthTextureToMaterial, [](auto& c) {
  c.Field("Materials", &AttachFakeDepthTextureToMaterial::Materials);
  c.Field("Depth", &AttachFakeDepthTextureToMaterial::Depth);
})

}  // namespace kelvaron
