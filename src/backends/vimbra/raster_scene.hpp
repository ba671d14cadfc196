#pragma once
// The world as a sensor rasteriser draws it (platform/sensor_rasterizer.hpp): its surfaces,
// materials, textures and lights, in the same order, so that the rasteriser's surface indices are
// the world's.
#include "backends/vimbra/world.hpp"
#include "platform/sensor_rasterizer.hpp"

namespace kelvaron::vimbra {

RasterScene RasterSceneOf(const World& world);

}  // namespace kelvaron::vimbra
