#pragma once
// The command buffer both background texture providers attach to the main camera: a copy of the
// camera image, drawn through the background material (so with its display-UV mapping), into a
// screen-sized temporary target published as the global texture "_BackgroundTexture".
#include <memory>

namespace kelvaron {

class CommandBuffer;
class Material;

// Records the buffer named "Camera texture". Without a material the target is still declared and
// published, but nothing is copied into it. `backgroundTextureId` receives the property id.
std::shared_ptr<CommandBuffer> BuildCameraTextureCommandBuffer(
    const std::shared_ptr<Material>& backgroundMaterial, int& backgroundTextureId);

}  // namespace kelvaron
