// Shadows rendered against the simulated room: a virtual box on the floor darkens the floor where
// its shadow falls, through a lit material and through the shadow receivers, and nowhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "effects/ar_test_scene.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/primitives.hpp"
#include "evaluation/interaction_scene_judges.hpp"
#include "depth/depth_source.hpp"
#include "shared/shadow_receiver_mesh.hpp"
#include "support/demo_judge.hpp"

namespace kelvaron::testing {
namespace {

struct ReceiverCase {
  const char* name;
  const char* shader;
  LightShadows shadows;
  bool depthMesh = false;  // the real surfaces as the receiver, else a floor mesh
};

class ShadowRender : public ::testing::TestWithParam<ReceiverCase> {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
};

float Luminance(const Image8& image, Vec3 screen) {
  const int x = int(screen.x), row = image.height - 1 - int(screen.y);
  float sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      for (int c = 0; c < 3; ++c) sum += image.At(x + dx, row + dy, c);
  return sum / 27.0f;
}

TEST_P(ShadowRender, UnderTheBoxAndNowhereElse) {
  ArTestScene scene({240, 240}, ScreenOrientation::LandscapeLeft);
  ASSERT_TRUE(scene.runtime) << scene.error;
  LogCapture log;
  // The depth hub reads the runtime through its C library.
  vimbra::VimbraRuntime::SetCurrent(scene.runtime.get());
  struct Unbind {
    ~Unbind() {
      vimbra::VimbraRuntime::SetCurrent(nullptr);
    }
  } unbind;
  // Looking across the floor from the side, with the sun behind the box's far side.
  const Vec3 from(-1.4f, 1.1f, 1.6f), box(0.0f, 0.15f, 1.6f);
  scene.runtime->SetCameraPose({from, math::LookRotation(Vec3(0.1f, 0.0f, 1.85f) - from)});
  scene.runtime->Update(1.0 / 30.0);
  SceneObject* sun = scene.engine.CreateObject("Sun");
  sun->GetTransform().SetEulerAngles({50, 0, 0});  // down and towards +z
  auto* light = sun->AddComponent<Light>();
  light->Shadows = GetParam().shadows;

  // The floor as a receiver: a flat mesh at floor height.
  SceneObject* floor = scene.engine.CreateObject("Floor");
  floor->SetActive(false);
  if (!GetParam().depthMesh) {
    floor->GetTransform().SetPosition({0, 0.002f, 2});
    floor->GetTransform().SetLocalScale(Vec3(0.4f));
  }
  floor->AddComponent<MeshFilter>()->Primitive = GetParam().depthMesh ? "" : "Plane";
  auto* floorRenderer = floor->AddComponent<MeshRenderer>();
  auto material = std::make_shared<Material>(Shader::Find(GetParam().shader));
  material->SetColor("_Color", Color(0.8f, 0.8f, 0.8f, 1));
  floorRenderer->SetSharedMaterial(material);
  floorRenderer->CastShadows = false;
  if (GetParam().depthMesh) floor->AddComponent<ShadowReceiverMesh>();
  floor->SetActive(true);
  MeshRenderer* caster = scene.AddPrimitive("Cube", box, Vec3(0.3f), Color(0.9f, 0.3f, 0.1f, 1));

  // The sun goes down along (0, -sin 50, cos 50): the box's top centre lands 0.3 / tan 50 further
  // along +z; half way there lies inside the shadow, beyond the box's footprint.
  const Vec3 shaded = box + Vec3(0, -0.15f, 0.15f + 0.3f / std::tan(glm::radians(50.0f)) * 0.5f);
  const Vec3 open = box + Vec3(0.0f, -0.15f, -0.45f);
  const Image8 with = scene.Render(3);
  if (const char* dump = std::getenv("KELVARON_TEST_DUMP"))
    (void)WritePng(std::string(dump) + "/shadow-" + GetParam().name + ".png", with);
  caster->SetEnabled(false);
  const Image8 without = scene.Render(2);
  const Vec3 s = scene.camera->WorldToScreenPoint(shaded), o = scene.camera->WorldToScreenPoint(open);
  ASSERT_TRUE(s.z > 0 && s.x > 2 && s.x < 237 && s.y > 2 && s.y < 237);
  if (GetParam().shadows == LightShadows::None)
    EXPECT_NEAR(Luminance(with, s), Luminance(without, s), 4) << "a light without shadows cast one";
  else
    EXPECT_LT(Luminance(with, s), Luminance(without, s) - 30) << "no shadow behind the box";
  EXPECT_NEAR(Luminance(with, o), Luminance(without, o), 4) << "a shadow where no caster is";
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// The shadows demo on the room and on a scanned desk, seen from halfway along the world's path,
// through the evaluation's judge of it (evaluation/interaction_scene_judges.hpp, with its bounds):
// its depth receiver lies on the true surfaces, and the shadow of its caster, set on an upward
// surface of the view, darkens where the true surfaces and the sun put it and nowhere else.
TEST(ShadowsGroundTruth, TheReceiverLiesOnTheTrueSurfacesAndTheShadowFallsWhereTheTruthPutsIt) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  for (const std::string world : {"room", "desk-scan"})
    for (const std::string sensor : {"ideal", "phone"}) {
      const auto scores = JudgeHolds(evaluation::JudgeShadowsDemo, {world, sensor, 1, "shadows"});
      // Where the shadow falls on surfaces with depth it is judged (under the phone the room's
      // table top is bare: no depth, no receiver, nothing judged).
      if (sensor == "ideal" || world == "desk-scan")
        EXPECT_GE(ScoreValue(scores, "demo: truly shadowed pixels with depth"), 50) << world << ", " << sensor;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, ShadowRender,
    ::testing::Values(ReceiverCase{"LitSoft", "Kelvaron/Lit", LightShadows::Soft},
                      ReceiverCase{"LitHard", "Kelvaron/Lit", LightShadows::Hard},
                      ReceiverCase{"LitNoShadows", "Kelvaron/Lit", LightShadows::None},
                      ReceiverCase{"PlaneReceiver", "Kelvaron/PlaneShadowReceiver", LightShadows::Soft},
                      ReceiverCase{"DepthMeshReceiver", "Kelvaron/DepthShadowReceiver",
                                   LightShadows::Soft, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvaron::testing
