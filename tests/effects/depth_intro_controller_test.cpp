// The intro's effect cycle: which objects each effect switches on and off, the wrap round from the
// last effect to the first, and controls that do nothing (rather than fail) for effects whose
// component the scene does not set.
#include <gtest/gtest.h>

#include "effects/depth_intro_controller.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {
namespace {

using Effect = DepthIntroController::DepthEffects;

struct IntroFixture {
  IntroFixture() {
    engine.CreateScene("intro");
    snow = engine.CreateObject("Snow");
    rain = engine.CreateObject("Rain");
    robot = engine.CreateObject("Robot");
    robot->SetActive(false);
    reticle = engine.CreateObject("Reticle")->AddComponent<MeshRenderer>();
    intro = engine.CreateObject("Intro")->AddComponent<DepthIntroController>();
    intro->SnowEffect = snow;
    intro->RainEffect = rain;
    intro->Robot = robot;
    intro->Reticle = reticle;
    engine.Step(1.0f / 30.0f);
  }
  Engine engine;
  SceneObject* snow = nullptr;
  SceneObject* rain = nullptr;
  SceneObject* robot = nullptr;
  MeshRenderer* reticle = nullptr;
  DepthIntroController* intro = nullptr;
};

TEST(DepthIntroController, CyclesSixEffectsSwitchingWhatEachShows) {
  IntroFixture f;
  // On start: the wrap effect, with the reticle hidden and no weather.
  EXPECT_EQ(f.intro->CurrentDepthEffect(), Effect::Midas);
  EXPECT_FALSE(f.reticle->Enabled());
  EXPECT_FALSE(f.snow->ActiveSelf());
  EXPECT_FALSE(f.rain->ActiveSelf());

  struct Step {
    Effect effect;
    bool reticle, robot, snow, rain;
  };
  const Step cycle[] = {
      {Effect::Collider, false, false, false, false}, {Effect::Splat, true, false, false, false},
      {Effect::Avatar, true, true, false, false},     {Effect::Snow, false, false, true, false},
      {Effect::Rain, false, false, false, true},      {Effect::Midas, false, false, false, false},
      {Effect::Collider, false, false, false, false}};
  for (const Step& s : cycle) {
    f.intro->SwitchDepthEffect();
    SCOPED_TRACE(static_cast<int>(s.effect));
    EXPECT_EQ(f.intro->CurrentDepthEffect(), s.effect);
    EXPECT_EQ(f.reticle->Enabled(), s.reticle);
    EXPECT_EQ(f.robot->ActiveSelf(), s.robot);
    EXPECT_EQ(f.snow->ActiveSelf(), s.snow);
    EXPECT_EQ(f.rain->ActiveSelf(), s.rain);
  }
}

TEST(DepthIntroController, ControlsWithoutTheirEffectsDoNothing) {
  IntroFixture f;
  for (int i = 0; i < DepthIntroController::kDepthEffectCount; ++i) {
    f.intro->TriggerCurrentEffect();
    f.intro->SwitchDepthEffect();
  }
  f.intro->Clear();
  f.intro->ToggleDepthTransition();
  f.engine.Step(1.0f / 30.0f);
  EXPECT_EQ(f.intro->CurrentDepthEffect(), Effect::Midas);
}

}  // namespace
}  // namespace kelvaron
