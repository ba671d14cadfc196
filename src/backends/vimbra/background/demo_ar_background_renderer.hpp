#pragma once
// The demo variant of the background renderer, kept beside the AR runtime's own: scenes swap its
// material for a demo's background effect (by setting its shared material), and the depth demos
// drive its shader's brightness and gamma values.
#include "backends/vimbra/background/vimbra_background_renderer.hpp"

namespace kelvaron {

class DemoARBackgroundRenderer : public VimbraBackgroundRenderer {};

}  // namespace kelvaron
