#pragma once
// Scene object layers as the physics sees them. Ray casts take a layer mask with one bit per
// layer (0..31); a collider takes part when the bit of its object's layer is set.
namespace kelvaron {

struct LayerMask {
  static constexpr int kDefaultLayer = 0;
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr int kEverything = -1;
  // What ray casts test unless told otherwise: every layer but "Ignore Raycast".
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

  // The bit of one layer; layers outside 0..31 belong to no mask.
  static constexpr int Of(int layer) {
    return layer >= 0 && layer < 32 ? static_cast<int>(1u << static_cast<unsigned>(layer)) : 0;
  }
  static constexpr bool Contains(int mask, int layer) { return (mask & Of(layer)) != 0; }
};

}  // namespace kelvaron
