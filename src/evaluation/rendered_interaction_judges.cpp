// The interaction demos whose components run on the GPU (the collider's depth mesh, the shadow
// receiver), judged in the rendered judges' AR scene with Bullet physics; declared with the others
// in interaction_scene_judges.hpp. Bounds: "ideal" and "phone", other profiles the phone's.
#include <algorithm>
#include <cmath>

#include "backends/physics/bullet_physics_world.hpp"
#include "core/math_ops.hpp"
#include "engine/physics/rigidbody.hpp"
#include "evaluation/current_runtime.hpp"
#include "evaluation/depth_view.hpp"
#include "evaluation/error_samples.hpp"
#include "evaluation/interaction_scene_judges.hpp"
#include "evaluation/scene_judges.hpp"
#include "evaluation/surface_offset.hpp"
#include "evaluation/view_aims.hpp"
#include "engine/object_template.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "evaluation/depth_mesh_pixels.hpp"
#include "evaluation/true_view.hpp"
#include "meshes/anchored_object_placer.hpp"
#include "meshes/depth_mesh_collider.hpp"
#include "meshes/shadow_receiver_toggle.hpp"
#include "shared/shadow_receiver_mesh.hpp"

namespace kelvaron::evaluation {
namespace {

// A rendered judge's scene with the depth hub reading its runtime and Bullet physics, which goes
// with the engine: the engine shuts down first.
struct PhysicsScene {
  explicit PhysicsScene(ArScene& s) : scene(s), current(s), physics(s.engine) {}
  ~PhysicsScene() { scene.engine.Shutdown(); }
  // Each frame advances the runtime (the camera held, the sensor's noise fresh) and the engine.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      scene.runtime->Update(kJudgedFrameTime);
      scene.engine.Step(static_cast<float>(kJudgedFrameTime));
    }
  }
  const vimbra::VimbraFrame& Frame() const { return scene.runtime->CurrentFrame(); }
  const vimbra::WorldTracer& Tracer() const { return scene.runtime->Simulator().Tracer(); }
  Vec3 Eye() const { return scene.camera->GetTransform().Position(); }

  ArScene& scene;
  CurrentRuntime current;
  BulletPhysicsWorld physics;
};

// Whether a body lies on a true surface: the true surface straight below its centre lies between
// half its size (a box on a face, a ball) and half its diagonal (a box on an edge or a corner)
// below it, give or take 2 cm (a body sunk into a surface finds the next one below).
bool RestsOnTrueSurface(const vimbra::WorldTracer& truth, const Transform& body) {
  const float size = body.LossyScale().x;
  const auto below = truth.Cast(body.Position(), Vec3(0, -1, 0), 2.0f);
  return below.hit && below.distance >= 0.5f * size - 0.02f && below.distance <= 0.87f * size + 0.02f;
}

// The caster's cubes and spheres (unit primitives as drawn), grown or shrunk about their centres
// by `marginM` on every side.
struct CasterShape {
  Mat4 toLocal;  // world to the primitive's unit space
  bool sphere;
};

std::vector<CasterShape> CasterShapes(const SceneObject& caster, float marginM) {
  std::vector<CasterShape> shapes;
  std::vector<const Transform*> todo{&caster.GetTransform()};
  while (!todo.empty()) {
    const Transform* t = todo.back();
    todo.pop_back();
    for (const Transform* child : t->Children()) todo.push_back(child);
    const auto* filter = t->Object().GetComponent<MeshFilter>();
    if (!filter || (filter->Primitive != "Cube" && filter->Primitive != "Sphere")) continue;
    const float grow = std::max(0.1f, 1.0f + 2.0f * marginM / t->LossyScale().x);
    const Mat4 grown = t->LocalToWorldMatrix() * glm::scale(Mat4(1.0f), Vec3(grow));
    shapes.push_back({glm::inverse(grown), filter->Primitive == "Sphere"});
  }
  return shapes;
}

// Whether a ray meets one of the shapes (within `farthest` along it, in world units).
bool Meets(const std::vector<CasterShape>& shapes, const Vec3& origin, const Vec3& direction, float farthest) {
  for (const CasterShape& c : shapes) {
    const Vec3 o(c.toLocal * Vec4(origin, 1.0f)), d(c.toLocal * Vec4(direction * farthest, 0.0f));
    float t0 = 0, t1 = 1;  // along the local segment
    if (c.sphere) {
      const float a = glm::dot(d, d), b = glm::dot(o, d), k = glm::dot(o, o) - 0.25f;
      const float disc = b * b - a * k;
      if (disc < 0) continue;
      t0 = std::max(t0, (-b - std::sqrt(disc)) / a);
      t1 = std::min(t1, (-b + std::sqrt(disc)) / a);
    } else {
      for (int axis = 0; axis < 3 && t0 <= t1; ++axis) {
        if (std::abs(d[axis]) < 1e-9f) {
          if (std::abs(o[axis]) > 0.5f) t0 = 2;
          continue;
        }
        float a = (-0.5f - o[axis]) / d[axis], b = (0.5f - o[axis]) / d[axis];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
      }
    }
    if (t0 <= t1) return true;
  }
  return false;
}

void SetRenderersEnabled(SceneObject& object, bool enabled) {
  for (auto* r : object.GetComponentsInChildren<MeshRenderer>()) r->SetEnabled(enabled);
}

}  // namespace

Result<std::vector<Score>> JudgeColliderDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = SceneHalfway(cell);
  if (!made) return Fail(made.Error());
  PhysicsScene s(**made);
  if (const std::string failed = s.scene.engine.LoadScene("collider"); !failed.empty())
    return Fail("cannot load the collider demo: " + failed);
  auto* collider = s.scene.engine.FindObjectOfType<DepthMeshCollider>();
  if (!collider) return Fail("the collider demo has no depth mesh collider");
  for (int i = 0; i < 10 && !collider->Initialized(); ++i) s.Step();
  if (!collider->Initialized()) return Fail("the depth mesh collider did not start");
  s.Step(2);
  collider->UpdateMesh();
  s.Step(3);  // the third frame step after the request hands the mesh to the physics world
  if (collider->RefreshCount() != 1) return Fail("the collision mesh was not refreshed");

  // Its triangles' centres off the true surface seen through them, the extended border left out.
  ErrorSamples mesh;
  const int w = collider->MeshWidth(), h = collider->MeshHeight();
  const std::vector<Vec3> vertices = collider->Vertices();
  const Vec3 eye = s.Eye();
  for (int y = 1; y + 2 < h; ++y)
    for (int x = 1; x + 2 < w; ++x) {
      auto at = [&](int dx, int dy) { return vertices[std::size_t((y + dy) * w + x + dx)]; };
      for (const Vec3 centre : {(at(0, 0) + at(1, 0) + at(0, 1)) / 3.0f, (at(1, 0) + at(1, 1) + at(0, 1)) / 3.0f}) {
        const SurfaceOffset off = OffTrueSurface(s.Tracer(), eye, centre);
        if (off.truth.hit) mesh.Add(off.truth.distance, 1000.0 * off.alongNormal);
      }
    }

  // Bodies thrown from the camera, as the demo throws them, at up to six upward surfaces of the
  // view; five seconds to settle.
  SceneObject* launcher = s.scene.engine.CreateObject("Launcher");
  collider->SceneCamera = launcher;
  const auto up = UpwardSurfaces(s.Frame());
  const std::size_t throws = std::min<std::size_t>(6, up.size());
  for (std::size_t i = 0; i < throws; ++i) {
    const Vec3 target = up[i * up.size() / throws].surface.point;
    launcher->GetTransform().SetPositionAndRotation(eye, math::LookRotation(target - eye));
    collider->ShootPrefab();
    s.Step(3);
  }
  s.Step(150);
  // A body that bounced off the edge of the scanned surface falls for ever: only those that stayed
  // on the mesh (less than 4 m below the camera) are judged.
  int stayed = 0, onSurface = 0, atRest = 0;
  for (const Ref<SceneObject>& body : collider->SpawnedObjects()) {
    if (!body || body->GetTransform().Position().y < eye.y - 4.0f) continue;
    ++stayed;
    const bool on = RestsOnTrueSurface(s.Tracer(), body->GetTransform());
    onSurface += on;
    const auto* rigidbody = body->GetComponent<Rigidbody>();
    atRest += on && rigidbody && rigidbody->IsKinematic;
  }
  // Ideal depth fills holes and is smoothed over silhouettes, where the mesh stretches a skin from
  // the near surface to the far one: 5 % of the triangles lie off the truth there (the rest on
  // it, 2 mm at the median), and a body can come to rest on such a skin in the air. The phone's
  // error grows with distance squared (1.4 cm at 3 m, 4 cm at 5 m) and bleeds at silhouettes:
  // 10 mm at the median, 65 % within 5 cm. A body lies where the mesh
  // is: 60 % of those that stayed on it on a true surface under ideal depth; on the phone's bumpier
  // mesh (the corridor's far floor) 30 %.
  return std::vector<Score>{
      Judged("demo: median distance of the collision mesh from the true surface", "mm",
             mesh.Size() ? mesh.Quantile(0.5) : std::nan(""), AtMost({{"ideal", 2}, {"phone", 10}}), profile),
      Judged("demo: collision mesh within 5 cm of the true surface", "%",
             mesh.Size() ? 100.0 * mesh.ShareAtMost(50.0) : std::nan(""), AtLeast({{"ideal", 90}, {"phone", 65}}),
             profile),
      Judged("demo: bodies on the mesh lying on a true surface", "%", Percent(onSurface, stayed),
             AtLeast({{"ideal", 60}, {"phone", 30}}), profile),
      Judged("demo: of those, come to rest (pinned) in five seconds", "%", Percent(atRest, onSurface), Bound{},
             profile),
      Judged("demo: bodies thrown", "count", double(throws), Bound{}, profile),
      Judged("demo: bodies that fell off the mesh", "count", double(throws) - stayed, Bound{}, profile)};
}

Result<std::vector<Score>> JudgeShadowsDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = SceneHalfway(cell);
  if (!made) return Fail(made.Error());
  PhysicsScene s(**made);
  Engine& engine = s.scene.engine;
  if (const std::string failed = engine.LoadScene("shadows"); !failed.empty())
    return Fail("cannot load the shadows demo: " + failed);
  auto* receiver = engine.FindObjectOfType<ShadowReceiverMesh>(true);
  auto* toggle = engine.FindObjectOfType<ShadowReceiverToggle>();
  const Light* sun = engine.FindObjectOfType<Light>();
  std::string error;
  auto casterTemplate = engine.GetAssets().Load<ObjectTemplate>("templates/shadow_caster.json", &error);
  if (!receiver || !toggle || !sun || !casterTemplate)
    return Fail("the shadows demo lacks its depth receiver, its switch, its sun or its caster " + error);
  // One caster, set by the judge where the view shows a surface (the demo's own would wait for a
  // detected plane), and the real surfaces catching its shadow.
  if (auto* placer = engine.FindObjectOfType<AnchoredObjectPlacer>()) placer->AutoPlace = false;
  s.Step();
  toggle->UsePlanes(false);

  // The demo's caster on the upward surface with depth (where a detected plane would put it)
  // nearest the lower middle of the view.
  const DepthView depth(JudgedFrame{s.Frame(), s.Tracer()});
  auto hasDepth = [&](const Vec3& p) {
    const auto pixel = depth.Project(p);
    return pixel && depth.Metres(pixel->x, pixel->y) > 0;
  };
  std::vector<SeenPoint> up = UpwardSurfaces(s.Frame());
  std::erase_if(up, [&](const SeenPoint& p) { return !hasDepth(p.surface.point); });
  if (up.empty()) return Fail("no upward surface with depth in view to set the caster on");
  const auto nearest = std::min_element(up.begin(), up.end(), [](const SeenPoint& a, const SeenPoint& b) {
    return glm::distance(a.uv, Vec2(0.5f, 0.4f)) < glm::distance(b.uv, Vec2(0.5f, 0.4f));
  });
  SceneObject* caster = engine.Instantiate(*casterTemplate);
  caster->GetTransform().SetPosition(nearest->surface.point);
  s.Step(6);  // the receiver's grid is built, the caster sized for the view
  const Image8 with = s.scene.Render(2);
  SetRenderersEnabled(*caster, false);
  const Image8 without = s.scene.Render(2);

  // Every second screen pixel clear of the caster's silhouette whose true surface has depth (the
  // receiver is made of depth: where the sensor gives none, a bare table top under the phone,
  // nothing can catch a shadow): in shadow where the way to the sun meets the caster 5 mm
  // thinner, lit where it misses it 2 cm thicker (the soft shadow's penumbra, as wide as its
  // filter on the shadow map, lies between); darkened where the caster took a fifth of its light.
  const auto core = CasterShapes(*caster, -0.005f), outline = CasterShapes(*caster, 0.02f);
  const Vec3 toSun = -sun->GetTransform().Forward(), eye = s.Eye();
  int shadowed = 0, shadowedDark = 0, dark = 0, darkShadowed = 0;
  for (int y = 2; y < with.height - 2; y += 2)
    for (int x = 2; x < with.width - 2; x += 2) {
      const vimbra::SurfaceSample truth = s.Frame().TrueSurfaceAtScreenPixel(x, y);
      // The caster is drawn over the camera image wherever it is (this demo does not occlude).
      if (!truth.hit || Meets(outline, eye, truth.point - eye, 100.0f)) continue;
      if (!hasDepth(truth.point)) continue;
      const Vec3 from = truth.point + 0.005f * truth.normal;
      const bool inShadow = Meets(core, from, toSun, 10.0f);
      const bool lit = !Meets(outline, from, toSun, 10.0f);
      const float a = Luminance(with, x, y), b = Luminance(without, x, y);
      const bool darkened = a < 0.8f * b && b - a >= 6.0f;
      if (inShadow) ++shadowed, shadowedDark += darkened;
      if (darkened && (inShadow || lit)) ++dark, darkShadowed += inShadow;
    }

  // The receiver's own grid and placement drawn in the depth-mesh test look.
  SceneObject* coded = engine.CreateObject("Receiver, coded depth");
  coded->SetActive(false);
  coded->AddComponent<MeshFilter>();
  coded->AddComponent<MeshRenderer>()->SetSharedMaterial(DepthCodeMaterial());
  coded->AddComponent<ShadowReceiverMesh>();
  coded->SetActive(true);
  SetRenderersEnabled(receiver->GetObject(), false);
  s.scene.Render(2);
  const DepthMeshTally mesh = JudgeDepthMeshView(s.scene, 0.03f);
  // Ideal depth is smoothed at silhouettes, which the tally leaves out; the phone's error (1.4 cm
  // at 3 m) stays within 3 % of the depth, and its bleeding and holes are where the mesh is
  // wrong or missing: 95 % and 85 % of the mesh's pixels. Where the receiver lies on the surface
  // the shadow falls where the truth puts it, but for its soft edge: 90 % and 75 % of the truly
  // shadowed pixels darkened, and of the darkened ones truly in shadow. A shadow that falls where
  // the sensor gives no depth (a bare table under the phone) is not judged: under 10 pixels of it,
  // the shares are shown. The phone's bleeding at the caster's foot darkens a rim of receiver that
  // the truth has lit: only 30 % of the darkened pixels are held to lie in the shadow there.
  auto held = [](int pixels, Bound bound) { return pixels >= 10 ? bound : Bound{}; };
  return std::vector<Score>{
      Judged("demo: receiver mesh pixels within 3 % of the true depth", "%", Percent(mesh.within, mesh.covered),
             AtLeast({{"ideal", 95}, {"phone", 85}}), profile),
      Judged("demo: truly shadowed pixels darkened", "%", Percent(shadowedDark, shadowed),
             held(shadowed, AtLeast({{"ideal", 90}, {"phone", 75}})), profile),
      Judged("demo: darkened pixels truly in shadow", "%", Percent(darkShadowed, dark),
             held(dark, AtLeast({{"ideal", 90}, {"phone", 30}})), profile),
      Judged("demo: truly shadowed pixels with depth", "count", shadowed, Bound{}, profile)};
}

}  // namespace kelvaron::evaluation
