/*
 * Turns a rendering mode's name into its enum value by exact, case-sensitive comparison, so "Auto"
 * or "" is refused.
 */
#include "platform/sensor_rasterizer.hpp"

namespace kelvaron {

bool ParseSensorRendering(std::string_view name, SensorRendering& out) {
  if (name == "auto") out = SensorRendering::Auto;
  else if (name == "ray-cast") out = SensorRendering::RayCast;
  else if (name == "raster") out = SensorRendering::Raster;
  else return false;
  return true;
}

}  // namespace kelvaron
