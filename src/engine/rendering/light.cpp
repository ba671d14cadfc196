/*
 * Gives reflection the text names of the light enums and the list of light fields it can reach by
 * name.
 */
#include "engine/rendering/light.hpp"

#include "engine/reflection.hpp"

namespace kelvaron {

// C++ wants a specialization declared before any use that would instantiate the template, so these
// name tables stay above the registration. A new enumerator needs its own row here.
template <>
struct EnumNames<LightType> {
  static std::vector<std::pair<std::string, LightType>> Get() {
    return {{"Directional", LightType::Directional},
            {"Point", LightType::Point},
            {"Spot", LightType::Spot}};
  }
};

template <>
struct EnumNames<LightShadows> {
  static std::vector<std::pair<std::string, LightShadows>> Get() {
    return {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}};
  }
};

KELVARON_REGISTER_CLASS(Light, [](auto& c) {
  c.Field("Type", &Light::Type);
  // The registered name differs from the member, LightColor.
  c.Field("Color", &Light::LightColor);
  c.Field("Intensity", &Light::Intensity);
  c.Field("Range", &Light::Range);
  c.Field("SpotAngle", &Light::SpotAngle);
  c.Field("Shadows", &Light::Shadows);
  c.Field("ShadowStrength", &Light::ShadowStrength);
  c.Field("ShadowBias", &Light::ShadowBias);
  c.Field("ShadowNormalBias", &Light::ShadowNormalBias);
  c.Field("ShadowResolution", &Light::ShadowResolution);
  c.Field("ShadowDistance", &Light::ShadowDistance);
  c.Field("CullingMask", &Light::CullingMask);
})

}  // namespace kelvaron
