#pragma once
// A full-screen blit through a material whose dear part is smooth (a blur) and can be done at a
// reduced size: when the material's shader has a pass named "Reduced", that pass first draws
// `source` into a pooled target of half its size, which `pass` then reads as "_ReducedTex"
// (the material holds the target only while `pass` draws). Without such a pass it is a plain
// blit of `pass`. Passes and textures missing are the device's to handle, as with Blit.
namespace kelvaron {

class IRenderDevice;
class Material;
class RenderTexture;
class Texture;

inline constexpr const char* kReducedPassName = "Reduced";
inline constexpr const char* kReducedTextureName = "_ReducedTex";
inline constexpr int kReducedDivisor = 2;

void BlitWithReducedPass(IRenderDevice& device, Texture& source, RenderTexture* destination,
                         Material& material, int pass);

}  // namespace kelvaron
