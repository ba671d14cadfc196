#pragma once
// The AR runtime's own depth texture update: the current frame's depth (or raw depth) image loaded
// into a texture in the 5-6-5 encoding that depth shaders decode (millimetres in the texel's 16
// bits), the texture reallocated to the image's size when that differs.
#include <memory>

#include "engine/rendering/texture.hpp"
#include "platform/ar/ar_cpu_image.hpp"

namespace kelvaron {

class IArFrame;

enum class RuntimeDepthKind { Depth, RawDepth };

// Loads a 16-bit depth image into `texture`; false (texture unchanged) when the image is not
// available or its plane does not hold width x height samples.
bool LoadDepthImageIntoTexture(const ArCpuImage& image, Texture2D& texture);

// Acquires the frame's image of the given kind, loads it and releases it. A null texture is
// replaced by a new one. False when the runtime had no image for this frame.
bool UpdateRuntimeDepthTexture(const IArFrame& frame, RuntimeDepthKind kind,
                               std::shared_ptr<Texture2D>& texture);

}  // namespace kelvaron
