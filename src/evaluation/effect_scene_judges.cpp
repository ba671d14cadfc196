#include "evaluation/effect_scene_judges.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/math_ops.hpp"
#include "depth/view_measure.hpp"
#include "effects/background_material_override.hpp"
#include "effects/background_to_fog_effect_controller.hpp"
#include "effects/camera_material_effect.hpp"
#include "effects/depth_blur_controller.hpp"
#include "effects/depth_pulse_effect.hpp"
#include "effects/mipmap_blur_pre_post_render.hpp"
#include "effects/points_relighting_controller.hpp"
#include "effects/sunbeam_relighting_controller.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"
#include "evaluation/current_runtime.hpp"
#include "evaluation/error_samples.hpp"
#include "evaluation/held_scene.hpp"
#include "evaluation/ramp_decode.hpp"
#include "evaluation/scene_judges.hpp"
#include "evaluation/surface_offset.hpp"
#include "evaluation/touch_injector.hpp"
#include "evaluation/true_view.hpp"
#include "meshes/raw_point_cloud_blender.hpp"
#include "meshes/stereo_photo_generator.hpp"
#include "meshes/water_grid_manager.hpp"
#include "shared/background_to_depth_map_effect_controller.hpp"

namespace kelvaron::evaluation {
namespace {

constexpr float kDt = static_cast<float>(kJudgedFrameTime);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::map<std::string, double> Limits(double ideal, double phone) { return {{"ideal", ideal}, {"phone", phone}}; }

// Screen rows (from the bottom) clear of the demos' controls and captions.
bool InJudgedBand(int y, int height) { return y >= height / 4 && y < height * 6 / 7; }

// A screen pixel's colour, x and y from the bottom-left, of an image read top row first.
std::array<int, 3> Rgb(const Image8& image, int x, int y) {
  const int row = image.height - 1 - y;
  return {image.At(x, row, 0), image.At(x, row, 1), image.At(x, row, 2)};
}

// A demo loaded in a scene halfway along the cell's path, with the runtime its depth hub reads
// and taps to give it. Members go in reverse: the hub lets go of the runtime before the scene
// ends, and the engine stops before the injector does.
struct LoadedDemo {
  TouchInjector touches;
  std::unique_ptr<ArScene> scene;
  std::unique_ptr<CurrentRuntime> current;
};

// `demo` empty: the scene alone, for a judge that adds the demo's components itself.
Result<std::unique_ptr<LoadedDemo>> LoadDemo(const EvaluationCell& cell, const std::string& demo) {
  auto made = SceneHalfway(cell);
  if (!made) return Fail(made.Error());
  auto loaded = std::make_unique<LoadedDemo>();
  loaded->scene = std::move(made).Value();
  loaded->current = std::make_unique<CurrentRuntime>(*loaded->scene);
  loaded->scene->engine.AddSystem(&loaded->touches);
  if (!demo.empty())
    if (const std::string failed = loaded->scene->engine.LoadScene(demo); !failed.empty())
      return Fail("cannot load the " + demo + " demo: " + failed);
  return loaded;
}

// ---- Depth map ----

// The map's ramp starts in a dark red whose 8-bit colours over its first 5 % (0.4 to 0.73 m) lie
// too close together to tell apart (decoded 15 cm off at 0.45 m, 3 cm at 0.6 m on ideal depth):
// nearer pixels show that they are near, not how near.
constexpr float kNearestDecodedM = 0.75f;

}  // namespace

Result<std::vector<Score>> JudgeDepthMapDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = LoadDemo(cell, "depth_map");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  auto* controller = scene.engine.FindObjectOfType<BackgroundToDepthMapEffectController>();
  if (!controller) return Fail("the depth map demo has no depth map controller");
  // The demo starts its sweep into the map on load; a third of a second a frame runs its four
  // seconds through in a few frames of the same view.
  for (int i = 0; i < 16 && controller->Transition < 1.0f; ++i) scene.engine.Step(1.0f / 3.0f);
  if (controller->Transition < 1.0f) return Fail("the depth map's sweep did not end");
  const Image8 image = scene.Render(2);
  const auto& frame = scene.runtime->CurrentFrame();
  const float nearM = BackgroundToDepthMapEffectController::_kMinVisualizationDistanceM;
  const float rangeM = BackgroundToDepthMapEffectController::_kMaxVisualizationDistanceM - nearM;
  ErrorSamples errors;
  long long judged = 0, coded = 0;
  for (int y = 2; y < image.height; y += 4) {
    if (!InJudgedBand(y, image.height)) continue;
    for (int x = 2; x < image.width; x += 4) {
      const vimbra::SurfaceSample truth = frame.TrueSurfaceAtScreenPixel(x, y);
      // The far end of the ramp fades back into the camera image: beyond it nothing is coded.
      if (!truth.hit || truth.depth < kNearestDecodedM || truth.depth > nearM + 0.8f * rangeM) continue;
      ++judged;
      const auto at = DecodeTurboRamp(Rgb(image, x, y));
      if (!at) continue;
      ++coded;
      errors.Add(truth.depth, 1000.0 * std::abs(nearM + *at * rangeM - truth.depth));
    }
  }
  // Bounds leave room beyond the worst of the four built-in worlds over seeds 1 to 3. Ideal depth is
  // the truth smoothed and errs only at silhouettes (a tenth of the desk scan's cluttered view lies
  // within a few pixels of one: 80 mm at the 90th percentile); the decode adds the ramp's step of
  // 6.6 mm. The phone's error grows with distance (sigma 14 mm at 3 m) and its bleeding swaps
  // depths at silhouettes (430 mm at the 90th percentile on the desk scan). Where it has no depth
  // (large bare or dark regions, the range's end) the map shows the camera image: 47 % of the
  // tabletop's halfway view is coloured.
  auto quantile = [&](double q) { return errors.Size() ? errors.Quantile(q) : kNaN; };
  return std::vector<Score>{
      Judged("rendered: pixels coloured by the map", "%", Percent(coded, judged), AtLeast(Limits(95, 40)), profile),
      Judged("rendered: median decoded depth error", "mm", quantile(0.5), AtMost(Limits(10, 30)), profile),
      Judged("rendered: 90th percentile decoded depth error", "mm", quantile(0.9), AtMost(Limits(100, 500)),
             profile)};
}

Result<std::vector<Score>> JudgeFogDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = LoadDemo(cell, "fog");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  auto* controller = scene.engine.FindObjectOfType<BackgroundToFogEffectController>();
  auto* override = scene.engine.FindObjectOfType<BackgroundMaterialOverride>();
  if (!controller || !override) return Fail("the fog demo has no fog controller or background material");
  const Image8 fogged = scene.Render(3);
  const float thickness = controller->FogThickness();
  override->SetEnabled(false);  // the camera image, as the background draws it without the demo
  const Image8 plain = scene.Render();
  override->SetEnabled(true);
  const auto& frame = scene.runtime->CurrentFrame();
  ErrorSamples errors;  // fog amount, in points of 100 % fog
  long long within = 0;
  for (int y = 2; y < fogged.height; y += 4) {
    if (!InJudgedBand(y, fogged.height)) continue;
    for (int x = 2; x < fogged.width; x += 4) {
      const vimbra::SurfaceSample truth = frame.TrueSurfaceAtScreenPixel(x, y);
      if (!truth.hit) continue;
      // The fog is white: each channel moves from the camera's value towards 255 by the fog's
      // share. The channel with most room to move reads it best; a white pixel shows none.
      const auto f = Rgb(fogged, x, y), c = Rgb(plain, x, y);
      int best = 0;
      for (int k = 1; k < 3; ++k)
        if (c[k] < c[best]) best = k;
      if (255 - c[best] < 48) continue;
      const double seen = double(f[best] - c[best]) / double(255 - c[best]);
      const double truly = 1.0 - std::exp(-std::max(truth.depth - BackgroundToFogEffectController::_fogMinDistance, 0.0f) /
                                          std::max(thickness, 1e-3f));
      const double error = 100.0 * std::abs(seen - truly);
      errors.Add(truth.depth, error);
      within += error <= 5.0;
    }
  }
  // Eight-bit colours read the fog to about a point; depth errors move it by the fog's slope (at
  // the demo's thickness of 4.25 m, a 2 % depth error at 3 m is 0.7 points). Ideal depth errs at
  // silhouettes only (98 % within 5 points on every built-in world). The phone's missing depth
  // counts as far away, full fog where the truth has some, and its bleeding swaps depths at
  // silhouettes: 68 % within 5 points on the tabletop, where a third of the view has no depth.
  return std::vector<Score>{
      Judged("rendered: median fog amount error", "%", errors.Size() ? errors.Quantile(0.5) : kNaN,
             AtMost(Limits(1, 1)), profile),
      Judged("rendered: fog within 5 points of the true depth's", "%", 100.0 * errors.ShareAtMost(5.0),
             AtLeast(Limits(95, 60)), profile),
      Judged("rendered: fog thickness", "m", thickness, Bound{}, profile)};
}

Result<std::vector<Score>> JudgeIntroDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = LoadDemo(cell, "");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  // The intro's pulse alone, with its own material: the intro's other effects draw over the same
  // surfaces and would be counted as its light.
  SceneObject* object = scene.engine.CreateObject("Depth Pulse");
  object->SetActive(false);
  object->AddComponent<MeshFilter>();
  auto* renderer = object->AddComponent<MeshRenderer>();
  renderer->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Kelvaron/DepthPulse")));
  renderer->SetEnabled(false);
  auto* pulse = object->AddComponent<DepthPulseEffect>();
  object->SetActive(true);
  const Image8 before = scene.Render(3);
  if (!pulse->Initialized()) return Fail("the depth pulse found no depth");
  const auto& frame = scene.runtime->CurrentFrame();
  std::vector<float> depths;
  for (int y = 0; y < before.height; y += 9)
    for (int x = 0; x < before.width; x += 9)
      if (const auto t = frame.TrueSurfaceAtScreenPixel(x, y); t.hit && t.depth < pulse->StartFadingDepth)
        depths.push_back(t.depth);
  if (depths.empty()) return Fail("nothing in view within the pulse's reach");
  std::nth_element(depths.begin(), depths.begin() + depths.size() / 2, depths.end());
  const float median = depths[depths.size() / 2];
  pulse->PulseDurationS = 1.0f;  // a few frames to get there
  pulse->StartPulseToHorizon();
  while (pulse->PulseDepth() < median && pulse->PulseDepth() < pulse->MaximumPulseDepth) scene.engine.Step(kDt);
  const float depth = pulse->PulseDepth();  // what the next frame's shader receives
  const Image8 lit = scene.Render();
  long long inBand = 0, inBandLit = 0, far = 0, farLit = 0;
  for (int y = 2; y < lit.height - 2; y += 5)
    for (int x = 2; x < lit.width - 2; x += 5) {
      const auto truth = frame.TrueSurfaceAtScreenPixel(x, y);
      if (!truth.hit) continue;
      const auto a = Rgb(lit, x, y), b = Rgb(before, x, y);
      const bool brightened = (a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2]) > 60;
      const float behind = depth - truth.depth;  // the band trails the pulse front
      if (behind > 0.03f && behind < 0.12f) ++inBand, inBandLit += brightened;
      else if (std::abs(behind) > 0.6f) ++far, farLit += brightened;
    }
  // The band is drawn on the depth mesh, so a surface lies in it where its depth does: ideal depth
  // within millimetres away from silhouettes (89 % to 100 % lit on the built-in worlds). The
  // phone's mesh has holes where it has no depth (large bare or dark regions, 17 pixels across and
  // more), and the pulse's near front (0.5 to 0.7 m on the desk worlds) meets many of them: 47 %
  // lit on the desk scan. Far from the front its bleeding at silhouettes gives a few far pixels a
  // near depth (2 % on the desk scan).
  return std::vector<Score>{
      Judged("rendered: true surfaces at the pulse lit", "%", Percent(inBandLit, inBand), AtLeast(Limits(85, 40)),
             profile),
      Judged("rendered: surfaces 0.6 m and more from it lit", "%", Percent(farLit, far), AtMost(Limits(1, 4)),
             profile),
      Judged("rendered: pulse depth", "m", depth, Bound{}, profile)};
}

namespace {

// ---- Depth of field and mipmap blur ----

struct BlurBounds {
  Bound focus, sharp, far;
};

Result<std::vector<Score>> JudgeBlurDemo(const EvaluationCell& cell, const std::string& profile, bool mipmap,
                                         const BlurBounds& bounds) {
  auto made = LoadDemo(cell, mipmap ? "mipmap_blur" : "depth_of_field");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  scene.Render(3);
  auto* controller = scene.engine.FindObjectOfType<DepthBlurController>();
  if (!controller) return Fail("the demo has no blur controller");
  controller->ChangeAperture(1.0f);
  const Image8 first = scene.Device().ReadScreen();
  const TrueView truth(scene.runtime->CurrentFrame(), first.width, first.height);
  // The nearest smooth true surface in the middle band of the screen: far from most of the view.
  const Vec2i tap = truth.NearestSmoothPixel(0.3f, 0.6f);
  if (tap.x < 0) return Fail("no smooth surface in the middle of the view to focus on");
  (*made)->touches.Tap(Vec2(tap) + 0.5f);
  scene.Render(3);
  SceneObject* focusObject = scene.engine.Find("Focus Point");
  if (!focusObject) return Fail("the demo has no focus point");
  const Vec3 focus = focusObject->GetTransform().Position();
  const float focusError = glm::distance(focus, truth.At(tap.x, tap.y).point);
  const float focusDepth = scene.camera->WorldToScreenPoint(focus).z;
  const Image8 blurred = scene.Render();
  Component* effect = mipmap ? static_cast<Component*>(scene.camera->GetComponent<MipmapBlurPrePostRender>())
                             : static_cast<Component*>(scene.engine.FindObjectOfType<CameraMaterialEffect>());
  if (!effect) return Fail("the demo has no blur effect on the camera");
  effect->SetEnabled(false);
  const Image8 plain = scene.Render(2);
  effect->SetEnabled(true);
  const int w = first.width, h = first.height;
  auto region = [&](float lo, float hi) {
    return [&, lo, hi](int x, int y) {
      if (!InJudgedBand(y, h)) return false;
      if (glm::distance(Vec2(x, y), Vec2(tap)) < 0.08f * w) return false;  // the focus ring
      const auto& s = truth.At(x, y);
      const float off = std::abs(s.depth - focusDepth);
      return s.hit && off >= lo && off < hi;
    };
  };
  auto kept = [&](float lo, float hi) {
    const double whole = GradientEnergy(plain, region(lo, hi));
    return whole > 0 ? 100.0 * GradientEnergy(blurred, region(lo, hi)) / whole : kNaN;
  };
  return std::vector<Score>{
      Judged("rendered: focus point off the tapped true surface", "mm", 1000.0 * focusError, bounds.focus, profile),
      Judged("rendered: detail kept within 8 cm of the focus depth", "%", kept(0, 0.08f), bounds.sharp, profile),
      Judged("rendered: detail kept a metre and more from it", "%", kept(1.0f, 100), bounds.far, profile)};
}

// The focus point comes from the depth under the tap: ideal depth within a centimetre of the
// truth away from silhouettes (13 mm on the corridor's tapped edge), the phone's within 3 sigma
// (14 mm at 3 m; measured up to 20 mm). The band within 8 cm of the focus depth loses detail under
// the phone where its correlated error and flicker push pixels out of focus and its bleeding swaps
// depths along edges; far pixels keep more along silhouettes, where bleeding gives them a near,
// in-focus depth. A blur that ignored depth would keep as much detail near as far. Measured over
// the four built-in worlds and seeds 1 to 3: depth of field kept 80 % and more in focus (74 %
// phone) and 21 % at most far (25 % phone); the mipmap blur, whose coarse levels soften the focus
// band too, 62 % (59 % phone) and 10 % (25 % phone).
const BlurBounds kDepthOfFieldBounds{AtMost(Limits(20, 40)), AtLeast(Limits(70, 60)), AtMost(Limits(30, 35))};
const BlurBounds kMipmapBlurBounds{AtMost(Limits(20, 40)), AtLeast(Limits(50, 50)), AtMost(Limits(20, 35))};

// ---- Relighting ----

// How relighting changed the judged pixels, by their true surface's distance from the nearest
// light: the mean brightness gain (relit over plain luminance) within one light radius (where the
// shader's falloff keeps at least half the light), one to two radii (a half to a fifth) and
// further, and the pixels brightened by a third or more. Pixels near a light's glow on screen and
// dark pixels are left out; bands with under a hundred pixels, too few to speak for the light,
// are not numbers.
struct Relit {
  std::array<double, 3> gain{};
  long long brightened = 0, brightenedNear = 0;  // near: within two radii
};

Relit RelitByDistance(const TrueView& truth, const Image8& relit, const Image8& plain, const std::vector<Vec3>& lights,
                      const std::vector<Vec2>& lightsOnScreen, float radius) {
  const float kBands[4] = {0.0f, radius, 2 * radius, std::numeric_limits<float>::infinity()};
  Relit r;
  std::array<double, 3> count{};
  for (int y = 0; y < truth.height; ++y) {
    if (!InJudgedBand(y, truth.height)) continue;
    for (int x = 0; x < truth.width; ++x) {
      const auto& s = truth.At(x, y);
      const float base = Luminance(plain, x, y);
      if (!s.hit || base < 20) continue;
      bool nearGlow = false;
      for (Vec2 p : lightsOnScreen) nearGlow |= glm::distance(p, Vec2(x, y)) < 0.08f * truth.width;
      if (nearGlow) continue;
      float d = std::numeric_limits<float>::infinity();
      for (const Vec3& l : lights) d = std::min(d, glm::distance(l, s.point));
      const double gain = Luminance(relit, x, y) / base;
      for (int b = 0; b < 3; ++b)
        if (d >= kBands[b] && d < kBands[b + 1]) r.gain[b] += gain, ++count[b];
      if (gain >= 4.0 / 3.0) ++r.brightened, r.brightenedNear += d < 2 * radius;
    }
  }
  for (int b = 0; b < 3; ++b) r.gain[b] = count[b] >= 100 ? r.gain[b] / count[b] : kNaN;
  return r;
}

// The scores both relighting demos share; a gain that ignored depth would be about 1.0 in every
// band and brighten pixels at any distance.
struct RelitBounds {
  Bound nearOverMid, midOverFar, brightenedNear;
};

std::vector<Score> RelitScores(const Relit& r, float radius, const RelitBounds& b, const std::string& profile) {
  return {Judged("rendered: gain within a light radius over one to two radii", "ratio", r.gain[0] / r.gain[1],
                 b.nearOverMid, profile),
          Judged("rendered: gain at one to two radii over further", "ratio", r.gain[1] / r.gain[2], b.midOverFar,
                 profile),
          Judged("rendered: brightened pixels within two radii of a light", "%", Percent(r.brightenedNear, r.brightened),
                 b.brightenedNear, profile),
          Judged("rendered: light radius", "m", radius, Bound{}, profile)};
}

}  // namespace

Result<std::vector<Score>> JudgeDepthOfFieldDemo(const EvaluationCell& cell, const std::string& profile) {
  return JudgeBlurDemo(cell, profile, false, kDepthOfFieldBounds);
}

Result<std::vector<Score>> JudgeMipmapBlurDemo(const EvaluationCell& cell, const std::string& profile) {
  return JudgeBlurDemo(cell, profile, true, kMipmapBlurBounds);
}

Result<std::vector<Score>> JudgeSunbeamDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = LoadDemo(cell, "sunbeam");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  scene.Render(3);
  auto* sunbeam = scene.engine.FindObjectOfType<SunbeamRelightingController>();
  if (!sunbeam) return Fail("the sunbeam demo has no relighting controller");
  const Image8 plain = scene.Render();  // before the first touch the image passes through
  const TrueView truth(scene.runtime->CurrentFrame(), plain.width, plain.height);
  const Vec2i tap = truth.NearestSmoothPixel(0.3f, 0.6f);
  if (tap.x < 0) return Fail("no smooth surface in the middle of the view to tap");
  (*made)->touches.Tap(Vec2(tap) + 0.5f);
  scene.Render(2);
  if (!sunbeam->Initialized()) return Fail("the tap did not place the sun");
  const Vec3 sun = sunbeam->SunPosition();
  const Image8 relit = scene.Render();
  const float radius = sunbeam->RelightingMaterial ? sunbeam->RelightingMaterial->GetFloat("_SunRadius") : 0.0f;
  const Relit r = RelitByDistance(truth, relit, plain, {sun}, {Vec2(scene.camera->WorldToScreenPoint(sun))}, radius);
  // The sun hangs above the depth point under the tap, by the demo's height for that distance:
  // ideal depth puts that point within a centimetre of the truth, the phone's within 3 sigma
  // (12 mm at 2.8 m).
  const vimbra::SurfaceSample& tapped = truth.At(tap.x, tap.y);
  const float scale = view_measure::ScaleFor(tapped.distance, SunbeamRelightingController::kAuthoredDistanceM,
                                             SunbeamRelightingController::kMinScale, 1.0f);
  const Vec3 expected = tapped.point + SunbeamRelightingController::_lightRelativePosition * scale;
  std::vector<Score> scores{Judged("rendered: sun off its place above the tapped true surface", "mm",
                                   1000.0 * glm::distance(sun, expected), AtMost(Limits(20, 40)), profile)};
  // Measured over the four built-in worlds and seeds 1 to 3: each band's gain over the next 1.19
  // and more (1.22 phone); of the pixels brightened by a third, 88 % and more within two radii of
  // the sun on ideal depth, but only 56 % on the room under the phone, whose noisy normals and
  // depth on the near table brighten pixels well beyond the sun's reach.
  const RelitBounds bounds{AtLeast(Limits(1.1, 1.1)), AtLeast(Limits(1.1, 1.1)), AtLeast(Limits(80, 50))};
  for (Score& s : RelitScores(r, radius, bounds, profile)) scores.push_back(std::move(s));
  return scores;
}

Result<std::vector<Score>> JudgePointLightsDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = LoadDemo(cell, "point_lights");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  const Image8 first = scene.Render(3);
  auto* relight = scene.engine.FindObjectOfType<PointsRelightingController>();
  auto* effect = scene.engine.FindObjectOfType<CameraMaterialEffect>();
  if (!relight || !effect) return Fail("the point lights demo has no relighting controller or effect");
  // Anchored by a tap on the nearest smooth surface of the upper middle, above the demo's touch
  // floor, so the lights hover in the view whatever depth the screen centre has.
  relight->SwitchMode();
  const TrueView truth(scene.runtime->CurrentFrame(), first.width, first.height);
  const Vec2i tap = truth.NearestSmoothPixel(0.62f, 0.85f);
  if (tap.x < 0) return Fail("no smooth surface in the upper middle of the view to tap");
  (*made)->touches.Tap(Vec2(tap) + 0.5f);
  scene.Render(2);
  const Image8 relit = scene.Render();
  // The lights as the shader saw them in that frame: screen fraction and depth back to world.
  std::vector<Vec3> lights;
  std::vector<Vec2> onScreen;
  for (int i = 0; i < PointsRelightingController::_maxNumPointlights; ++i) {
    const Vec4 p = relight->PointlightPositions()[i];
    const Vec3 screen(p.x * first.width, p.y * first.height, p.z);
    lights.push_back(scene.camera->ScreenToWorldPoint(screen));
    onScreen.emplace_back(screen);
  }
  effect->SetEnabled(false);
  const Image8 plain = scene.Render();
  effect->SetEnabled(true);
  const float radius = relight->RelitMaterial ? relight->RelitMaterial->GetFloat("_LightRadius") : 0.0f;
  const Relit r = RelitByDistance(truth, relit, plain, lights, onScreen, radius);
  // Measured over the four built-in worlds and seeds 1 to 3: the nearest band's gain over the next
  // 1.33 and more ideal, 1.09 under the phone on the desk scan (its lights hang 0.3 m apart, inside
  // the phone's bleeding around the desk's objects); the next over the furthest 1.17 (1.14); of the
  // brightened pixels 87 % and more within two radii (97 %).
  const RelitBounds bounds{AtLeast(Limits(1.2, 1.05)), AtLeast(Limits(1.1, 1.1)), AtLeast(Limits(80, 90))};
  std::vector<Score> scores = RelitScores(r, radius, bounds, profile);
  // Far from the lights the demo darkens the view by its own global darkness, whatever the depth.
  scores.push_back(Judged("rendered: gain two radii and more from the lights", "ratio", r.gain[2], Bound{}, profile));
  return scores;
}

Result<std::vector<Score>> JudgePointCloudDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = LoadDemo(cell, "point_cloud");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  auto* blender = scene.engine.FindObjectOfType<RawPointCloudBlender>();
  if (!blender) return Fail("the point cloud demo has no blender");
  // The blender paces itself on the frame clock here, so the cloud judged (of the first raw image
  // it takes in the held view) is the same whatever the machine's speed.
  Engine& engine = scene.engine;
  blender->SetClock([&engine] { return engine.GetTime().TimeSinceStart(); });
  for (int i = 0; i < 60 && blender->VerticesCount() == 0; ++i) {
    scene.runtime->Update(kDt);
    scene.Render();
  }
  const int count = blender->VerticesCount();
  if (count == 0) return Fail("the point cloud stayed empty");
  const Vec3 eye = scene.runtime->CurrentFrame().CameraPose().position;
  const vimbra::WorldTracer& tracer = scene.runtime->Simulator().Tracer();
  ErrorSamples errors;
  long long missed = 0;
  for (int i = 0; i < count; ++i) {
    const Vec3 p = blender->Vertex(i);
    const float along = glm::length(p - eye);
    if (along < 1e-3f) {
      ++missed;
      continue;
    }
    const auto hit = tracer.Cast(eye, (p - eye) / along, 30.0f);
    if (!hit.hit) {
      ++missed;
      continue;
    }
    errors.Add(hit.distance, 1000.0 * std::abs(hit.distance - along));
  }
  // The blender keeps every raw pixel with any confidence. Raw depth under "ideal" keeps the raw
  // sensor's own noise and more of its far points, where the phone's confidence drops them, so its
  // cloud is the looser: over the four built-in worlds and seeds 1 to 3, 64 % and more within 2 cm
  // (80 % phone) and a median of 12.4 mm at most on the corridor's long view (4.8 mm phone). A
  // point off into nothing counts as missed.
  return std::vector<Score>{
      Judged("rendered: cloud points within 2 cm of the true surface", "%",
             errors.Size() ? 100.0 * errors.ShareAtMost(20.0) * double(errors.Size()) / double(count) : kNaN,
             AtLeast(Limits(55, 70)), profile),
      Judged("rendered: median cloud point distance", "mm", errors.Size() ? errors.Quantile(0.5) : kNaN,
             AtMost(Limits(20, 10)), profile),
      Judged("rendered: cloud points", "count", double(count), Bound{}, profile)};
}

Result<std::vector<Score>> JudgeWaterDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = LoadDemo(cell, "water");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  auto* water = scene.engine.FindObjectOfType<WaterGridManager>();
  if (!water) return Fail("the water demo has no water");
  // Planes grow as they are seen: the held view, seen for up to two seconds.
  for (int i = 0; i < 30 && !water->Visible(); ++i) {
    scene.runtime->Update(1.0 / 15.0);
    scene.Render();
  }
  const auto& frame = scene.runtime->CurrentFrame();
  long long below = 0, belowShown = 0, above = 0, aboveClear = 0;
  if (water->Visible()) {
    const Image8 with = scene.Render(2);
    SceneObject& object = water->GetObject();
    object.SetActive(false);  // the manager would show its renderer again
    const Image8 without = scene.Render();
    object.SetActive(true);
    for (int y = 2; y < with.height; y += 4) {
      if (!InJudgedBand(y, with.height)) continue;
      for (int x = 2; x < with.width; x += 4) {
        const vimbra::SurfaceSample truth = frame.TrueSurfaceAtScreenPixel(x, y);
        if (!truth.hit) continue;
        const auto a = Rgb(with, x, y), b = Rgb(without, x, y);
        const int diff = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        // Beyond a few centimetres of the waterline (depth noise and edges).
        if (truth.point.y < water->WaterLevel() - 0.06f) ++below, belowShown += diff > 24;
        else if (truth.point.y > water->WaterLevel() + 0.06f) ++above, aboveClear += diff <= 6;
      }
    }
  }
  // The water is cut by depth: ideal depth puts the waterline where the truth does (the corridor
  // 100 %, the room 92 %: the wall's foot behind the table is missed); the phone's error and
  // bleeding move it at far surfaces and silhouettes (80 % under, 95 % above on the room). Pixels
  // without depth count as far away and show water, as a ray that meets nothing would see it; the
  // phone has no depth within about half a metre, so over a close desk (the desk scan, the
  // tabletop) it floods what lies truly above the water there and fails.
  return std::vector<Score>{
      Judged("rendered: pixels under the water drawn over", "%", Percent(belowShown, below), AtLeast(Limits(90, 75)),
             profile),
      Judged("rendered: pixels above the water left clear", "%", Percent(aboveClear, above), AtLeast(Limits(95, 90)),
             profile),
      Judged("rendered: water level", "m", water->Visible() ? water->WaterLevel() : kNaN, Bound{}, profile)};
}

namespace {

// The photo mesh as the orbit camera drew it: each judged pixel's window depth back to the world,
// and its distance from the true surface seen through it from the orbit (surface_offset.hpp), in
// millimetres. The orbit camera renders last, so the depth texture published is its own.
constexpr float kBackdropWindowDepth = 0.99999f;

Result<ErrorSamples> PhotoMeshOffsets(ArScene& scene, const Camera& orbit, int w, int h) {
  auto* texture = scene.Device().Globals().GetTexture(PropertyToId("_CameraDepthTexture"));
  std::vector<std::uint8_t> bytes;
  if (!texture || !scene.Device().ReadTexture(*texture, bytes)) return Fail("cannot read the orbit camera's depth");
  std::vector<float> depth(bytes.size() / 4);
  std::memcpy(depth.data(), bytes.data(), depth.size() * 4);
  if (depth.size() != std::size_t(w) * std::size_t(h)) return Fail("the orbit camera's depth is not the screen's size");
  const Mat4 inverse = math::Inverse(orbit.ProjectionMatrix());
  const Vec3 eye = orbit.GetTransform().Position();
  const vimbra::WorldTracer& tracer = scene.runtime->Simulator().Tracer();
  ErrorSamples offsets;
  for (int y = 1; y < h; y += 3) {
    if (!InJudgedBand(y, h)) continue;
    for (int x = 1; x < w; x += 3) {
      // Rows from the bottom, as GL keeps them. The backdrop that fills the photo's holes is drawn
      // at the far end of the depth range, behind every surface: it is not the mesh.
      const float d = depth[std::size_t(y) * w + x];
      if (d >= kBackdropWindowDepth) continue;
      const Vec2 ndc((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1);
      const Vec4 view = inverse * Vec4(ndc, d * 2 - 1, 1);
      const Vec3 point = orbit.ScreenToWorldPoint(Vec3(x + 0.5f, y + 0.5f, view.z / view.w));
      const SurfaceOffset o = OffTrueSurface(tracer, eye, point);
      if (o.truth.hit) offsets.Add(o.truth.distance, 1000.0 * o.alongNormal);
    }
  }
  return offsets;
}

}  // namespace

Result<std::vector<Score>> JudgeStereoPhotoDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = LoadDemo(cell, "stereo_photo");
  if (!made) return Fail(made.Error());
  ArScene& scene = *(*made)->scene;
  auto* photo = scene.engine.FindObjectOfType<StereoPhotoGenerator>();
  if (!photo || !photo->StereoPhotoCamera) return Fail("the stereo photo demo has no photo or orbit camera");
  Camera& orbit = *photo->StereoPhotoCamera;
  // A clear colour no view of a room has, to find what the photo leaves uncovered; the orbit's
  // depth, to place what it drew.
  orbit.BackgroundColor = Color(1, 0, 1, 1);
  orbit.DepthTextureMode |= kDepthTextureDepth;
  scene.Render(4);
  const auto& frame = scene.runtime->CurrentFrame();
  photo->CaptureStereoPhoto();
  scene.Render(4);  // the capture's frame, then the photo orbiting
  if (!photo->PhotoMode()) return Fail("the capture did not make a photo");
  // The orbit follows the wall clock; held still at the start of its circle, the view judged is
  // the same on every run. The photo keeps its mesh and textures meanwhile.
  photo->SetEnabled(false);
  orbit.GetTransform().SetPosition(photo->OrbitCentre() + StereoPhotoGenerator::OrbitOffset(
                                                              photo->OrbitAxisA(), photo->OrbitAxisB(),
                                                              photo->OrbitRadius(), 0.0));
  orbit.GetTransform().LookAt(photo->Target(), Vec3(0, 1, 0));
  scene.Render();
  // The target is the depth pixel under the screen centre, which covers a few screen pixels and,
  // at a silhouette, is smoothed between the surfaces there: the nearest true surface point seen
  // within 6 pixels of the centre.
  const Vec3 target = photo->Target();
  float off = std::numeric_limits<float>::infinity();
  const Vec2i centre{kJudgedScreen.x / 2, kJudgedScreen.y / 2};
  for (int dy = -6; dy <= 6; dy += 2)
    for (int dx = -6; dx <= 6; dx += 2)
      if (const auto t = frame.TrueSurfaceAtScreenPixel(centre.x + dx, centre.y + dy); t.hit)
        off = std::min(off, glm::distance(t.point, target));
  const Image8 image = scene.Device().ReadScreen();
  auto drawn = PhotoMeshOffsets(scene, orbit, image.width, image.height);
  if (!drawn) return Fail(drawn.Error());
  long long clear = 0, total = 0;
  for (int y = 2; y < image.height; y += 3) {
    if (!InJudgedBand(y, image.height)) continue;
    for (int x = image.width / 20; x < image.width * 19 / 20; x += 3, ++total) {
      const auto c = Rgb(image, x, y);
      clear += c[0] > 240 && c[1] < 15 && c[2] > 240;
    }
  }
  // The target is the depth point under the screen centre: the phone's within 3 sigma of the truth
  // (4 cm at 3 m; measured 7 mm at most on the built-in worlds). Ideal depth is the truth smoothed,
  // so at a silhouette under the centre it lies between the surfaces (87 mm off either on the desk
  // scan) where the phone's bleeding takes the near one. The photo bridges its holes and steps with
  // what the capture saw, so no profile leaves the clear colour showing. Where the grid bridges a
  // step its triangles lie off every surface: over the four built-in worlds and seeds 1 to 3 the
  // mesh drawn lay within 5 cm of the truth for 95 % of its pixels and more on ideal depth (median
  // 0.4 mm at most), and for 86 % on the desk scan under the phone, whose bleeding adds steps
  // (median 3.5 mm at most).
  return std::vector<Score>{
      Judged("rendered: orbit target off the true surface under the centre", "mm",
             std::isfinite(off) ? 1000.0 * off : kNaN,
             AtMost(Limits(100, 40)), profile),
      Judged("rendered: median photo mesh distance from the true surface", "mm",
             drawn->Size() ? drawn->Quantile(0.5) : kNaN, AtMost(Limits(2, 10)), profile),
      Judged("rendered: photo mesh within 5 cm of the true surface", "%", 100.0 * drawn->ShareAtMost(50.0),
             AtLeast(Limits(90, 80)), profile),
      Judged("rendered: pixels left with the clear colour", "%", Percent(clear, total), AtMost(Limits(0, 0)), profile)};
}

}  // namespace kelvaron::evaluation
