/*
 * Handles one toggle in two independent steps: it first sets the light estimation mode on the AR
 * session, then walks the scene's renderers and exchanges shared materials. Materials are matched
 * by pointer, so a renderer holding anything other than the expected body or glass material is
 * left alone. No state is kept here; the argument alone decides the direction.
 */
#include "effects/deep_light_estimation_toggle.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_settings.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/scene_object.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

void DeepLightEstimationToggle::DeepLightToggle(bool useDeepLight) {
  // Leaving HDR drops the custom reflection, so that one set while HDR was on does not go on
  // lighting the scene.
  if (!useDeepLight) RenderSettings::SetCustomReflection(nullptr);
  const LightEstimationMode mode = useDeepLight ? LightEstimationMode::EnvironmentalHdrWithReflections
                                                : LightEstimationMode::AmbientIntensity;
  if (IArSession* session = GetEngine().Service<IArSession>()) {
    ArSessionConfig config = session->Config();
    config.LightEstimation = mode;
    session->SetConfig(config);  // the session applies a configuration once it is assigned back
  }
  // Turning deep light on replaces the colour-corrected materials with the standard ones; turning
  // it off does the reverse.
  const auto& bodyFrom = useDeepLight ? RocketBodyMatWithColorCorrection : RocketBodyMatStandard;
  const auto& bodyTo = useDeepLight ? RocketBodyMatStandard : RocketBodyMatWithColorCorrection;
  const auto& glassFrom = useDeepLight ? RocketGlassMatWithColorCorrection : RocketGlassMatStandard;
  const auto& glassTo = useDeepLight ? RocketGlassMatStandard : RocketGlassMatWithColorCorrection;
  for (Renderer* renderer : GetEngine().FindObjectsOfType<Renderer>()) {
    // Objects inactive at the moment of the toggle keep the material they have.
    if (!renderer->GetObject().ActiveInHierarchy()) continue;
    const auto& shared = renderer->SharedMaterialPtr();
    // An unset source material is skipped, as a null pointer would otherwise match every renderer
    // that has no material.
    if (bodyFrom && shared == bodyFrom) renderer->SetSharedMaterial(bodyTo);
    else if (glassFrom && shared == glassFrom) renderer->SetSharedMaterial(glassTo);
  }
}

KELVARON_REGISTER_CLASS(DeepLightEstimationToggle, [](auto& c) {
  using T = DeepLightEstimationToggle;
  c.Field("RocketBodyMatStandard", &T::RocketBodyMatStandard);
  c.Field("RocketGlassMatStandard", &T::RocketGlassMatStandard);
  c.Field("RocketBodyMatWithColorCorrection", &T::RocketBodyMatWithColorCorrection);
  c.Field("RocketGlassMatWithColorCorrection", &T::RocketGlassMatWithColorCorrection);
  c.Method("DeepLightToggle", &T::DeepLightToggle);
})

}  // namespace kelvaron
