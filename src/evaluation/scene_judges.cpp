#include "evaluation/scene_judges.hpp"

#include <cmath>

#include "shared/occlusion_image_effect.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "evaluation/current_runtime.hpp"
#include "evaluation/depth_mesh_pixels.hpp"
#include "evaluation/occlusion_scene.hpp"
#include "evaluation/settled_flakes.hpp"
#include "meshes/screen_space_depth_mesh_generator.hpp"

namespace kelvaron::evaluation {
namespace {

const Vec2i kScreen{270, 585};

double Percent(int part, int whole) {
  return whole > 0 ? 100.0 * part / whole : std::nan("");
}

}  // namespace

Result<std::unique_ptr<ArScene>> SceneHalfway(const EvaluationCell& cell) {
  if (!GlDevice::Get().device) return Fail("no OpenGL context: " + GlDevice::Get().error);
  auto scene = std::make_unique<ArScene>(kScreen, ScreenOrientation::Portrait, cell.world, cell.sensor, cell.seed);
  if (!scene->runtime) return Fail("cannot open world \"" + cell.world + "\": " + scene->error);
  const auto& path = scene->runtime->GetWorld().cameraPath;
  const double dt = 1.0 / 30.0;
  const int steps = path.empty() ? 2 : std::max(2, int(std::ceil(path.back().time / dt / 2)));
  for (int i = 0; i < steps; ++i) scene->runtime->Update(dt);
  scene->runtime->SetCameraPose(scene->runtime->CurrentFrame().CameraPose());
  scene->runtime->Update(dt);
  scene->runtime->Update(dt);
  return scene;
}

Result<std::vector<Score>> JudgeOcclusionDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = SceneHalfway(cell);
  if (!made) return Fail(made.Error());
  ArScene& scene = **made;
  CurrentRuntime current(scene);
  OcclusionImageEffect* effect = AddOcclusionEffect(scene);
  if (!effect) return Fail("the occlusion effect could not be made");
  const auto& frame = scene.runtime->CurrentFrame();
  const Vec3 eye = frame.CameraPose().position;
  std::vector<Renderer*> objects;
  int placed = 0;
  for (float v : {0.25f, 0.5f, 0.75f})
    for (float u : {0.2f, 0.5f, 0.8f}) {
      const vimbra::SurfaceSample truth = frame.TrueSurfaceAtScreenUv({u, v});
      // Within the phone's sure range, as the frame judge's virtual surfaces are.
      if (!truth.hit || truth.distance > 3.5f) continue;
      // Alternately a third nearer than the surface and a quarter farther.
      const float along = truth.distance * (placed++ % 2 ? 1.25f : 0.67f);
      const Vec3 at = eye + glm::normalize(truth.point - eye) * along;
      objects.push_back(scene.AddPrimitive("Sphere", at, Vec3(0.16f * along), Color(0.1f, 0.2f, 1.0f, 1.0f)));
    }
  auto tally = JudgeOcclusionEffect(scene, *effect, objects);
  if (!tally) return Fail(tally.Error());
  // Held to a bound on ideal depth, where the score is the effect's own. Other profiles' depth has
  // holes the effect can only show through (under half a metre, on bare walls and objects: the
  // tabletop under the phone profile hides 14 % of what is truly hidden), which the frame judge's
  // bound already covers: there the rendered shares are shown, not judged.
  Bound hidden = AtLeast({{"ideal", 95}}), shown = AtLeast({{"ideal", 97}});
  hidden.fallback = shown.fallback = "";
  return std::vector<Score>{
      Judged("rendered: truly hidden pixels hidden", "%", Percent(tally->behindHidden, tally->behind), hidden, profile),
      Judged("rendered: truly visible pixels shown", "%", Percent(tally->frontShown, tally->front), shown, profile),
      Judged("rendered: pixels judged", "count", double(tally->behind + tally->front), Bound{}, profile)};
}

Result<std::vector<Score>> JudgeMeshWrapDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = SceneHalfway(cell);
  if (!made) return Fail(made.Error());
  ArScene& scene = **made;
  CurrentRuntime current(scene);
  SceneObject* object = scene.engine.CreateObject("Depth Mesh");
  object->SetActive(false);
  object->AddComponent<MeshFilter>();
  object->AddComponent<MeshRenderer>()->SetSharedMaterial(DepthCodeMaterial());
  auto* generator = object->AddComponent<ScreenSpaceDepthMeshGenerator>();
  object->SetActive(true);
  scene.Render(4);
  if (!generator->Initialized()) return Fail("the depth mesh did not start");
  const DepthMeshTally t = JudgeDepthMeshView(scene, 0.03f);
  // As the mesh's test holds it: the phone's depth leaves bare walls out, so only ideal depth is
  // held to covering the view.
  Bound uncovered = AtMost({{"ideal", 5}});
  uncovered.fallback = "";
  return std::vector<Score>{
      Judged("rendered: mesh pixels within 3 % of the true depth", "%", Percent(t.within, t.covered),
             AtLeast({{"ideal", 95}, {"phone", 90}}), profile),
      Judged("rendered: view left uncovered, of the covered", "%", Percent(t.uncovered, t.covered), uncovered,
             profile)};
}

Result<std::vector<Score>> JudgeSnowDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = SceneHalfway(cell);
  if (!made) return Fail(made.Error());
  ArScene& scene = **made;
  CurrentRuntime current(scene);
  if (const std::string failed = scene.engine.LoadScene("snow"); !failed.empty())
    return Fail("cannot load the snow demo: " + failed);
  scene.Render(60);  // two seconds of snow seen from one place
  auto flakes = JudgeSnowFlakes(scene);
  if (!flakes) return Fail(flakes.Error());
  const Bound onSurface = AtLeast({{"ideal", 95}, {"phone", 85}});
  return std::vector<Score>{
      Judged("rendered: settled flakes on a true surface", "%", Percent(flakes->onSurface, flakes->judged),
             onSurface, profile),
      Judged("rendered: settled flakes in view", "count", double(flakes->judged), Bound{}, profile)};
}

}  // namespace kelvaron::evaluation
