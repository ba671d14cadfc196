#pragma once
// Sets the fixed-function state of a pass. Front faces are clockwise on screen, the winding of
// meshes in a left-handed world seen from outside.
#include "engine/rendering/render_state.hpp"

namespace kelvaron {

// Full-screen copies never test or write depth and never cull, whatever their pass says.
void ApplyGlRenderState(const RenderState& state, bool fullScreenCopy = false);

}  // namespace kelvaron
