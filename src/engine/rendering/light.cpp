#include "engine/rendering/light.hpp"

#include "engine/reflection.hpp"

namespace kelvaron {

template <>
struct EnumNames<LightType> {
  static std::vector<std::pair<std::string, LightType>> Get() {
    return {{"Directional", LightType::Directional},
            {"Point", LightType::Point},
            {"Spot", LightType::Spot}};
  }
};

KELVARON_REGISTER_CLASS(Light, [](auto& c) {
  c.Field("Type", &Light::Type);
  c.Field("Color", &Light::LightColor);
  c.Field("Intensity", &Light::Intensity);
  c.Field("Range", &Light::Range);
  c.Field("SpotAngle", &Light::SpotAngle);
  c.Field("Shadows", &Light::Shadows);
  c.Field("CullingMask", &Light::CullingMask);
})

}  // namespace kelvaron
