#include "evaluation/placement_scene_judges.hpp"

#include <algorithm>
#include <cmath>

#include "backends/vimbra/world_tracer.hpp"
#include "core/math_ops.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/renderer.hpp"
#include "evaluation/current_runtime.hpp"
#include "evaluation/held_scene.hpp"
#include "evaluation/occlusion_scene.hpp"
#include "interaction/fit_to_view.hpp"
#include "interaction/object_collision_aware_placement_manager.hpp"
#include "interaction/object_collision_controller.hpp"
#include "interaction/object_viewer_manager.hpp"
#include "interaction/oriented_reticle.hpp"
#include "interaction/update_distance_metrics.hpp"
#include "meshes/depth_from_planes.hpp"
#include "shared/occlusion_image_effect.hpp"
#include "shared/occlusion_image_effect_factory.hpp"

namespace kelvaron::evaluation {
namespace {

// Surfaces the demos work on are within the phone's sure range.
constexpr float kReach = 3.5f;

// The demo's scene loaded into a scene held halfway along the path.
struct DemoScene {
  std::unique_ptr<ArScene> scene;
  std::unique_ptr<CurrentRuntime> current;
};

Result<DemoScene> LoadDemo(const EvaluationCell& cell, const std::string& demo) {
  auto made = SceneHalfway(cell);
  if (!made) return Fail(made.Error());
  DemoScene d{std::move(made).Value(), nullptr};
  d.current = std::make_unique<CurrentRuntime>(*d.scene);
  if (const std::string failed = d.scene->engine.LoadScene(demo); !failed.empty())
    return Fail("cannot load the " + demo + " demo: " + failed);
  return d;
}

// Turns the camera to the upward surface nearest the middle of the view and holds it there for
// `frames` frames; fails when there is none. With `onPlane`, only where a detected plane lies on
// the true surface (within 1 cm): a person points a plane-placing demo at a plane it has found,
// not at a box on the desk that its plane runs under.
Result<vimbra::SurfaceSample> AimAtFloor(ArScene& scene, int frames, bool onPlane = false) {
  const vimbra::VimbraFrame& frame = scene.runtime->CurrentFrame();
  const Vec3 eye = frame.CameraPose().position;
  const Vec3 forward = math::Rotate(frame.CameraPose().rotation, Vec3(0, 0, 1));
  const auto central = [&](const vimbra::SurfaceSample& a, const vimbra::SurfaceSample& b) {
    return glm::dot(glm::normalize(a.point - eye), forward) > glm::dot(glm::normalize(b.point - eye), forward);
  };
  const Vec2 screen(kJudgedScreen);
  const auto planeThere = [&](Vec2 uv, const vimbra::SurfaceSample& s) {
    ArHit hit;
    return scene.runtime->Raycast(uv * screen, TrackableHitFlags::PlaneWithinPolygon, hit) &&
           std::abs(hit.pose.position.y - s.point.y) < 0.01f;
  };
  const auto surface = onPlane ? UpwardSurface(frame, kReach, central, planeThere) : UpwardSurface(frame, kReach, central);
  if (!surface)
    return Fail(std::string("no floor or table top") + (onPlane ? " with a detected plane" : "") + " within " +
                std::to_string(int(kReach)) + " m in view");
  AimAt(scene, surface->point);
  StepHeld(scene, frames);
  return *surface;
}

// The lowest and the highest level true surface points around `eye` (looking down at 20 to 80
// degrees, all the way round), away from their surfaces' edges; none without a level surface.
std::optional<std::pair<Vec3, Vec3>> LevelsAround(const vimbra::WorldTracer& tracer, const Vec3& eye) {
  const auto level = [&](const Vec3& direction) -> std::optional<Vec3> {
    const vimbra::RayHit hit = tracer.Cast(eye, direction, kReach);
    if (!hit.hit || hit.normal.y < std::cos(glm::radians(25.0f))) return std::nullopt;
    return hit.point;
  };
  std::optional<std::pair<Vec3, Vec3>> found;
  for (int yaw = 0; yaw < 360; yaw += 30)
    for (int pitch = 20; pitch <= 80; pitch += 20) {
      const auto at = [&](float y, float p) {
        const float a = glm::radians(y), b = glm::radians(p);
        return Vec3(std::sin(a) * std::cos(b), -std::sin(b), std::cos(a) * std::cos(b));
      };
      const auto point = level(at(float(yaw), float(pitch)));
      if (!point) continue;
      bool smooth = true;
      for (auto [dy, dp] : {std::pair{3.0f, 0.0f}, {-3.0f, 0.0f}, {0.0f, 3.0f}, {0.0f, -3.0f}}) {
        const auto near = level(at(yaw + dy, pitch + dp));
        smooth = smooth && near && std::abs(near->y - point->y) < 0.01f;
      }
      if (!smooth) continue;
      if (!found) found = std::pair{*point, *point};
      if (point->y < found->first.y) found->first = *point;
      if (point->y > found->second.y) found->second = *point;
    }
  return found;
}

}  // namespace

float TrueSunkShare(const Camera& camera, const vimbra::VimbraFrame& frame, const std::vector<Vec3>& points,
                    float margin) {
  int valid = 0, behind = 0;
  for (const Vec3& p : points) {
    const Vec3 s = camera.WorldToScreenPoint(p);
    if (s.z <= 0) continue;
    const auto real = frame.TrueSurfaceAtScreenPixel(int(s.x), int(s.y));
    if (!real.hit) continue;
    ++valid;
    behind += s.z > real.depth + margin;
  }
  return valid ? float(behind) / float(valid) : 0.0f;
}

std::optional<float> BaseOffSurface(const vimbra::WorldTracer& tracer, const SceneObject& model) {
  const std::vector<Vec3> vertices = ObjectCollisionController::GetVerticesInChildren(model);
  if (vertices.empty()) return std::nullopt;
  float lowest = vertices.front().y;
  for (const Vec3& v : vertices) lowest = std::min(lowest, v.y);
  const Vec3 at = model.GetTransform().Position();
  const vimbra::RayHit below = tracer.Cast(Vec3(at.x, at.y + 0.5f, at.z), Vec3(0, -1, 0), 3.0f);
  if (!below.hit) return std::nullopt;
  return lowest - below.point.y;
}

Result<std::vector<Score>> JudgeObjectViewerDemo(const EvaluationCell& cell, const std::string& profile) {
  auto loaded = LoadDemo(cell, "object_viewer");
  if (!loaded) return Fail(loaded.Error());
  ArScene& scene = *loaded->scene;
  auto* viewer = scene.engine.FindObjectOfType<ObjectViewerManager>();
  if (!viewer) return Fail("the object viewer's scene has no viewer");
  if (auto aimed = AimAtFloor(scene, 1, true); !aimed) return Fail(aimed.Error());
  // Planes appear and grow as they are seen: the viewer places its model once one is under the
  // middle of the screen (five seconds at most, as a person would wait).
  int frames = 0;
  for (; frames < 150 && !viewer->PlacedObject(); ++frames) StepHeld(scene, 1);
  SceneObject* placed = viewer->PlacedObject();
  if (!placed) return Fail("no plane was found under the middle of the view in 150 frames");
  const auto off = BaseOffSurface(scene.runtime->Simulator().Tracer(), *placed);
  // The plane comes from the runtime's plane finder, not from depth: the ideal sensor and the phone
  // see it alike. The plane is fitted to the surface, which a scanned desk's strays from by about a
  // centimetre (the desk scan's top varies from 744 to 771 mm within 10 cm of the model): 15 mm,
  // where a model starts to float or sink visibly at arm's length.
  const Bound bound = AtMost({{"ideal", 15}, {"phone", 15}});
  return std::vector<Score>{
      Judged("demo: model's base above the true surface", "mm", std::max(0.0f, *off) * 1000.0, bound, profile),
      Judged("demo: model's base sunk into the true surface", "mm", std::max(0.0f, -*off) * 1000.0, bound, profile),
      Judged("demo: frames until the model stood", "count", double(frames), Bound{}, profile)};
}

Result<std::vector<Score>> JudgePlaneOcclusionDemo(const EvaluationCell& cell, const std::string& profile) {
  auto loaded = LoadDemo(cell, "plane_occlusion");
  if (!loaded) return Fail(loaded.Error());
  ArScene& scene = *loaded->scene;
  auto* fit = scene.engine.FindObjectOfType<FitToView>();
  auto* planes = scene.engine.FindObjectOfType<DepthFromPlanes>();
  auto* factory = scene.engine.FindObjectOfType<OcclusionImageEffectFactory>();
  if (!fit || !planes || !planes->Target || !factory || !factory->Effect())
    return Fail("the plane occlusion scene lacks its fitted objects, its plane or its effect");
  if (auto aimed = AimAtFloor(scene, 1); !aimed) return Fail(aimed.Error());
  for (int i = 0; i < 100 && !fit->Fitted(); ++i) StepHeld(scene, 1);
  StepHeld(scene, 2);
  std::vector<Renderer*> objects;
  for (Renderer* r : fit->GetObject().GetComponentsInChildren<Renderer>()) objects.push_back(r);
  if (objects.empty()) return Fail("every object of the demo is hidden at the camera");

  // What the effect should hide behind: the plane through the level, nearer than the object along
  // the pixel's ray.
  const float level = planes->Target->GetTransform().Position().y;
  const Camera& camera = *scene.camera;
  const RealDepth plane = [&camera, level](int x, int y) -> std::optional<float> {
    const Ray ray = camera.ScreenPointToRay({x + 0.5f, y + 0.5f});
    if (std::abs(ray.direction.y) < 1e-6f) return std::nullopt;
    const float t = (level - ray.origin.y) / ray.direction.y;
    if (t <= 0) return std::nullopt;
    return t * glm::dot(ray.direction, camera.GetTransform().Forward());
  };
  // A texel of the plane's depth covers this many screen pixels: the cut is not judged finer.
  const int texel = int(std::ceil(float(kJudgedScreen.x) / float(DepthFromPlanes::kTextureWidth)));
  auto tally = JudgeOcclusionEffect(scene, *factory->Effect(), objects, plane, texel);
  if (!tally) return Fail(tally.Error());
  // The plane is drawn exactly, so the sensor profile does not enter (the effect's reach aside).
  // Beyond a texel of the cut every pixel came out right on the built-in worlds; the bounds leave
  // room for the effect's blurred map at a cut seen at a steeper slant than theirs.
  const Bound hidden = AtLeast({{"ideal", 95}, {"phone", 95}}), shown = AtLeast({{"ideal", 98}, {"phone", 98}});
  return std::vector<Score>{
      Judged("demo: pixels under the plane hidden", "%", Percent(tally->behindHidden, tally->behind), hidden, profile),
      Judged("demo: pixels over the plane shown", "%", Percent(tally->frontShown, tally->front), shown, profile),
      Judged("demo: pixels under the plane judged", "count", double(tally->behind), Bound{}, profile),
      Judged("demo: pixels over the plane judged", "count", double(tally->front), Bound{}, profile)};
}

Result<std::vector<Score>> JudgePlacementDemo(const EvaluationCell& cell, const std::string& profile) {
  auto loaded = LoadDemo(cell, "placement");
  if (!loaded) return Fail(loaded.Error());
  ArScene& scene = *loaded->scene;
  auto* placer = scene.engine.FindObjectOfType<ObjectCollisionAwarePlacementManager>();
  if (!placer) return Fail("the placement scene has no placer");
  auto aimed = AimAtFloor(scene, 20);  // the cursor settles and the preview takes its size
  if (!aimed) return Fail(aimed.Error());
  SceneObject* preview = placer->CurrentPreview();
  auto* controller = preview ? preview->GetComponent<ObjectCollisionController>() : nullptr;
  if (!controller) return Fail("the placement demo shows no preview with a collision check");

  const Vec3 start = preview->GetTransform().Position();
  const Vec3 normal = aimed->normal;
  float low = 0, high = 0;
  for (const Vec3& v : ObjectCollisionController::GetVerticesInChildren(*preview)) {
    low = std::min(low, glm::dot(v - start, normal));
    high = std::max(high, glm::dot(v - start, normal));
  }
  const float height = high - low;
  const vimbra::VimbraFrame& frame = scene.runtime->CurrentFrame();
  double worst = 0;
  int agree = 0, depths = 0, sunk = 0;
  for (float k : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    preview->GetTransform().SetPosition(start - normal * (k * height));
    const float reported = controller->RunCheck();
    const float truth = TrueSunkShare(*scene.camera, frame, controller->SelectedVertices(),
                                      controller->VertexCollisionThresholdInMeters);
    worst = std::max(worst, 100.0 * std::abs(double(reported) - truth));
    const float red = controller->CollisionPercentageLowBound;
    agree += (reported > red) == (truth > red);
    sunk += truth > red;
    ++depths;
    }
  preview->GetTransform().SetPosition(start);
  // Ideal depth is the truth but for the smoothing at silhouettes: the share follows it within a few
  // points. The phone's depth errs by centimetres at a few metres against a 12 cm margin: points near
  // the margin flip, measured up to 8 points; a verdict may flip where the truth is near the 10 %
  // line, so one of the five depths may disagree.
  return std::vector<Score>{
      Judged("demo: sunk share off the truth (points), worst depth", "%", worst,
             AtMost({{"ideal", 5}, {"phone", 12}}), profile),
      Judged("demo: red where the truth is sunk", "%", Percent(agree, depths),
             AtLeast({{"ideal", 100}, {"phone", 80}}), profile),
      Judged("demo: depths truly sunk, of five", "count", double(sunk), Bound{}, profile)};
}

MeasureDemoBounds MeasureBounds() {
  // Under ideal depth 2 cm for both. The phone's depth errs by 4 to 6 mm (sigma) at 2 m, mostly
  // fixed in the image, and the distance is read at the one middle pixel: measured up to 16 mm off
  // with the worst of eight seeds (2.7 sigma), so it keeps 3 cm. The height sees the error
  // foreshortened by the slant of the view and the floor is the hundredth-lowest of many readings:
  // measured up to 10 mm off, so it keeps 2 cm.
  return {AtMost({{"ideal", 20}, {"phone", 30}}), AtMost({{"ideal", 20}, {"phone", 20}})};
}

Result<std::vector<Score>> JudgeMeasureDemo(const EvaluationCell& cell, const std::string& profile) {
  auto loaded = LoadDemo(cell, "measure");
  if (!loaded) return Fail(loaded.Error());
  ArScene& scene = *loaded->scene;
  auto* metrics = scene.engine.FindObjectOfType<UpdateDistanceMetrics>();
  auto* reticle = scene.engine.FindObjectOfType<OrientedReticle>();
  if (!metrics || !reticle) return Fail("the measure scene has no reticle with its labels");
  const Vec3 eye = scene.runtime->CurrentFrame().CameraPose().position;
  const auto levels = LevelsAround(scene.runtime->Simulator().Tracer(), eye);
  if (!levels) return Fail("no floor or table top within " + std::to_string(int(kReach)) + " m around the camera");
  const auto [floor, top] = *levels;
  // The floor is the hundredth-lowest height the reticle has stood at; then the other point.
  AimAt(scene, floor);
  StepHeld(scene, 110);
  AimAt(scene, top);
  StepHeld(scene, 10);
  const vimbra::SurfaceSample under = scene.runtime->CurrentFrame().TrueSurfaceAtScreenUv({0.5f, 0.5f});
  if (!under.hit) return Fail("the reticle's point has no true surface");
  // Without depth under the reticle the label keeps its last reading (the phone's depth has holes
  // on bare surfaces): judged all the same, as a person would read it, and said beside. The
  // corridor's bare floor under the phone profile is such a place: its distance fails there.
  const bool depthThere = bool(reticle->ComputeCenterScreenDistance());
  const double distanceOff = std::abs(reticle->Distance - glm::length(under.point - eye));
  const double heightOff = std::abs(metrics->CurrentHeight() - (under.point.y - floor.y));
  const MeasureDemoBounds bounds = MeasureBounds();
  return std::vector<Score>{
      Judged("demo: distance off the true distance", "mm", distanceOff * 1000.0, bounds.distance, profile),
      Judged("demo: height off the true height between the points", "mm", heightOff * 1000.0, bounds.height,
             profile),
      Judged("demo: true height between the points", "mm", (under.point.y - floor.y) * 1000.0, Bound{},
             profile),
      Judged("demo: depth under the reticle at the reading", "count", depthThere ? 1.0 : 0.0, Bound{}, profile)};
}

}  // namespace kelvaron::evaluation
