#include "tour_targets.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/math_ops.hpp"
#include "depth/current_ar_session.hpp"
#include "depth/depth_source.hpp"
#include "depth/utilities.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_raycast.hpp"
#include "interaction/oriented_reticle.hpp"
#include "platform/ar/ar_frame.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron::app {
namespace {

using Json = nlohmann::json;

// Targets are looked for in the middle of the screen, clear of the carousel and captions above
// and the demos' buttons below.
constexpr float kLeft = 0.12f, kRight = 0.88f, kBottom = 0.22f, kTop = 0.78f;
constexpr int kColumns = 9, kRows = 11;
// Screen UV steps to the neighbours that give a depth point its surface normal.
constexpr float kNormalStep = 0.02f;
// An object "in view" keeps this share of the screen clear on every side.
constexpr float kOnScreen = 0.06f;
// |normal.y| above this is horizontal, below kWallY vertical.
constexpr float kFloorY = 0.85f, kWallY = 0.3f;
// A point lies on its neighbours' surface within this share of its distance.
constexpr float kFlatness = 0.01f;
// A plane's normal and the depth's agree within about 30 degrees.
constexpr float kAgreeingNormals = 0.85f;

struct Named {
  const char* name;
  int value;
};
constexpr Named kTargets[] = {{"nearest-horizontal", int(TourTargetKind::NearestHorizontal)},
                              {"horizontal", int(TourTargetKind::Horizontal)},
                              {"largest-plane", int(TourTargetKind::LargestPlane)},
                              {"surface", int(TourTargetKind::Surface)},
                              {"farthest-wall", int(TourTargetKind::FarthestWall)},
                              {"depth", int(TourTargetKind::Depth)}};
constexpr Named kWaits[] = {{"plane", int(TourWaitKind::Plane)},
                            {"depth", int(TourWaitKind::Depth)},
                            {"interactable", int(TourWaitKind::Interactable)},
                            {"object", int(TourWaitKind::Object)},
                            {"in-view", int(TourWaitKind::InView)},
                            {"seen", int(TourWaitKind::Seen)}};

template <std::size_t N>
std::optional<int> Lookup(const Named (&table)[N], const Json& value) {
  if (!value.is_string()) return std::nullopt;
  for (const Named& n : table)
    if (value.get<std::string>() == n.name) return n.value;
  return std::nullopt;
}

template <std::size_t N>
std::string Expected(const Named (&table)[N], const Json& got) {
  std::string names;
  for (const Named& n : table) names += std::string(names.empty() ? "" : ", ") + "\"" + n.name + "\"";
  return ": expected one of " + names + ", got " + got.dump();
}

// One place on screen a target could be, and what is there.
struct Candidate {
  Vec2 uv;
  Vec3 normal;     // facing the camera
  float distance;  // from the camera, metres
};

std::optional<Vec3> DepthPoint(Vec2 uv) {
  const Vec3 p = DepthSource::GetVertexInWorldSpaceFromScreenUV(uv, nullptr);
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
  return p;
}

bool DepthReady() {
  return DepthSource::Initialized() && DepthSource::DepthWidth() > 0 &&
         !DepthSource::DepthArray().empty();
}

// The grid of screen points searched, in the middle of the screen.
std::vector<Vec2> Grid() {
  std::vector<Vec2> out;
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i)
      out.emplace_back(kLeft + (kRight - kLeft) * i / (kColumns - 1),
                       kBottom + (kTop - kBottom) * j / (kRows - 1));
  return out;
}

// A grid point as the depth image sees it, with the normal its four neighbours give; nothing at
// an edge, where the point does not lie between its neighbours (the top of a table's front, say,
// whose neighbours are the table top above and the floor below).
std::optional<Candidate> FromDepth(Vec2 uv, const Vec3& eye) {
  const auto p = DepthPoint(uv);
  const auto right = DepthPoint(uv + Vec2(kNormalStep, 0)), left = DepthPoint(uv - Vec2(kNormalStep, 0));
  const auto up = DepthPoint(uv + Vec2(0, kNormalStep)), down = DepthPoint(uv - Vec2(0, kNormalStep));
  if (!p || !right || !left || !up || !down) return std::nullopt;
  Vec3 n = glm::cross(*up - *down, *right - *left);
  if (glm::length(n) < 1e-9f) return std::nullopt;
  n = glm::normalize(n);
  const float flat = kFlatness * glm::length(*p - eye);
  if (std::abs(glm::dot(n, *p - (*up + *down) * 0.5f)) > flat ||
      std::abs(glm::dot(n, *p - (*left + *right) * 0.5f)) > flat)
    return std::nullopt;
  if (glm::dot(n, eye - *p) < 0) n = -n;  // the side the camera sees
  return Candidate{uv, n, glm::length(*p - eye)};
}

// Every grid point where something is: the runtime's hit test against detected planes where it
// agrees with the depth image (a plane's polygon reaches a little past a table's edge, where the
// depth sees its front), else the depth image's own geometry; edges are left out, and so are
// points under the UI, where a finger would press a control instead.
std::vector<Candidate> Candidates(Engine& engine, const IArSession* session, const Vec3& eye) {
  const bool depth = DepthReady();
  const Vec2 screen = engine.GetInput().ScreenSize();
  std::vector<Candidate> out;
  for (Vec2 uv : Grid()) {
    if (!RaycastUi(engine, uv * screen).empty()) continue;
    const std::optional<Candidate> seen = depth ? FromDepth(uv, eye) : std::nullopt;
    ArHit hit;
    if (session && session->Raycast(uv * screen, TrackableHitFlags::PlaneWithinPolygon, hit)) {
      const Candidate plane{uv, math::Rotate(hit.pose.rotation, Vec3(0, 1, 0)),
                            glm::length(hit.pose.position - eye)};
      // Without depth at all the plane is all there is; with depth, a point at an edge or a hole
      // is no place to aim at.
      const bool agrees = !depth || (seen && glm::dot(seen->normal, plane.normal) > kAgreeingNormals &&
                                     std::abs(seen->distance - plane.distance) <
                                         0.05f * plane.distance + 0.03f);
      if (agrees) {
        out.push_back(plane);
        continue;
      }
    }
    if (seen) out.push_back(*seen);
  }
  return out;
}

// The best candidate that `keep` accepts: the smallest key, near-ties going to the one nearest
// `prefer`.
template <typename Keep, typename Key>
std::optional<Candidate> Best(const std::vector<Candidate>& all, Vec2 prefer, Keep keep, Key key) {
  std::optional<Candidate> best;
  float bestKey = std::numeric_limits<float>::infinity();
  for (const Candidate& c : all) {
    if (!keep(c)) continue;
    // A tenth of the screen away from the preferred point weighs like a centimetre.
    const float k = key(c) + 0.1f * glm::length(c.uv - prefer);
    if (k < bestKey) bestKey = k, best = c;
  }
  return best;
}

// The centre of the largest tracked plane whose centre is on screen, clear of the UI.
std::optional<Vec2> LargestPlaneCentre(Engine& engine, const IArSession& session,
                                       const Camera& camera) {
  std::vector<const IArDetectedPlane*> planes;
  session.GetPlanes(planes, TrackableQueryFilter::All);
  std::optional<Vec2> best;
  float largest = 0;
  for (const IArDetectedPlane* p : planes) {
    if (p->SubsumedBy() || p->GetTrackingState() != TrackingState::Tracking) continue;
    const Vec3 s = camera.WorldToScreenPoint(p->CenterPose().position);
    const Vec2 uv(s.x / camera.PixelWidth(), s.y / camera.PixelHeight());
    if (s.z <= camera.NearClipPlane || uv.x < kLeft || uv.x > kRight || uv.y < kBottom ||
        uv.y > kTop || !RaycastUi(engine, uv * engine.GetInput().ScreenSize()).empty())
      continue;
    if (const float area = p->ExtentX() * p->ExtentZ(); area > largest) largest = area, best = uv;
  }
  return best;
}

std::optional<Vec2> Resolve(const TourAim& aim, Engine& engine, Vec2 prefer, std::string& missing) {
  Camera* camera = Camera::Main(engine);
  const IArSession* session = CurrentArSession();
  if (!camera) {
    missing = "no main camera";
    return std::nullopt;
  }
  const Vec3 eye = camera->GetTransform().Position();
  const std::vector<Candidate> all = Candidates(engine, session, eye);
  auto byDistance = [](const Candidate& c) { return c.distance; };
  auto farthest = [](const Candidate& c) { return -c.distance; };
  auto upward = [](const Candidate& c) { return c.normal.y > kFloorY; };
  auto wall = [](const Candidate& c) { return std::abs(c.normal.y) < kWallY; };
  auto pick = [&](auto keep, auto key) {
    const auto found = Best(all, prefer, keep, key);
    return found ? std::optional<Vec2>(found->uv) : std::nullopt;
  };
  std::optional<Vec2> uv;
  switch (aim.target) {
    case TourTargetKind::NearestHorizontal:
      uv = pick(upward, byDistance);
      missing = "no upward-facing surface in view";
      break;
    case TourTargetKind::Horizontal:
      uv = pick(upward, [](const Candidate&) { return 0.0f; });
      missing = "no upward-facing surface in view";
      break;
    case TourTargetKind::LargestPlane:
      if (session) uv = LargestPlaneCentre(engine, *session, *camera);
      if (!uv) uv = pick(upward, [](const Candidate&) { return 0.0f; });  // as "horizontal"
      missing = "no plane and no upward-facing surface in view";
      break;
    case TourTargetKind::Surface:
      uv = pick([&](const Candidate& c) { return c.distance >= aim.atLeastM; },
                [](const Candidate&) { return 0.0f; });
      missing = "no surface at least " + std::to_string(aim.atLeastM).substr(0, 4) + " m away";
      break;
    case TourTargetKind::FarthestWall:
      uv = pick(wall, farthest);
      missing = "no vertical surface in view";
      break;
    case TourTargetKind::Depth:
    case TourTargetKind::None:
      uv = pick([](const Candidate&) { return true; }, [](const Candidate&) { return 0.0f; });
      missing = "no depth in view";
      break;
  }
  return uv;
}

// The bounds of what the object and its children draw; nothing when they draw nothing.
std::optional<Bounds> DrawnBounds(const SceneObject& object) {
  std::optional<Bounds> all;
  for (const Renderer* r : object.GetComponentsInChildren<Renderer>())
    if (r->Enabled()) {
      const Bounds b = r->WorldBounds();
      if (!all) all = b;
      all->Encapsulate(b.Min());
      all->Encapsulate(b.Max());
    }
  return all;
}

// Whether the object is wholly on screen, before the camera, at a readable size, and not hidden
// behind real surfaces.
bool InView(const SceneObject& object, const Camera& camera) {
  const std::optional<Bounds> bounds = DrawnBounds(object);
  if (!bounds) return false;
  Vec2 lo(std::numeric_limits<float>::infinity()), hi(-lo);
  float nearest = std::numeric_limits<float>::infinity();
  for (const Vec3& corner : Utilities::GetBoundingBoxVertices(bounds->center, 2.0f * bounds->extents)) {
    const Vec3 v = camera.WorldToViewportPoint(corner);
    if (v.z <= camera.NearClipPlane) return false;
    lo = glm::min(lo, Vec2(v)), hi = glm::max(hi, Vec2(v));
    nearest = std::min(nearest, v.z);
  }
  if (lo.x < kOnScreen || hi.x > 1 - kOnScreen || lo.y < kOnScreen || hi.y > 1 - kOnScreen)
    return false;
  const float area = (hi.x - lo.x) * (hi.y - lo.y);
  if (area < kReadableLeast || area > kReadableMost) return false;
  // A real surface nearer than the object's nearest corner hides it where there is depth: over
  // a 3 x 3 grid on its rectangle, at most two points may be hidden (a ball in front of a leg).
  if (!DepthReady()) return true;
  const Transform& eye = camera.GetTransform();
  int hidden = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const auto seen = DepthPoint(lo + (hi - lo) * Vec2(0.2f + 0.3f * i, 0.2f + 0.3f * j));
      hidden += seen && glm::dot(*seen - eye.Position(), eye.Forward()) < 0.95f * nearest;
    }
  return hidden <= 2;
}

// Points the named object's depth reticle at `uv`.
bool PointCursor(Engine& engine, const std::string& name, Vec2 uv, std::string& missing) {
  SceneObject* object = engine.Find(name);
  OrientedReticle* reticle = object ? object->GetComponentInChildren<OrientedReticle>() : nullptr;
  if (!reticle) {
    missing = "no depth reticle on an object \"" + name + "\"";
    return false;
  }
  reticle->ScreenPosition = uv;
  return true;
}

// The middle of the screen where a waited-for object counts as seen: well inside the band the
// targets are looked in, so that a capture shows it whole rather than entering at an edge.
constexpr float kSeenLeft = 0.25f, kSeenRight = 0.75f, kSeenBottom = 0.3f, kSeenTop = 0.7f;

// What it draws covers at least this share of the screen (its meshes' bounds, projected): a splat
// whose mesh came out empty, or one far off down a hole in the depth, is not seen.
constexpr float kSeenAreaShare = 0.001f;

// The screen rectangle (UV) that the bounds of an object's meshes (its own and its children's)
// cover as the camera projects them, cut to the screen; corners behind the camera are left out.
// Nothing when they cover none of it.
std::optional<std::pair<Vec2, Vec2>> ProjectedMeshRect(const SceneObject& object,
                                                       const Camera& camera) {
  const Vec2 screen(camera.PixelWidth(), camera.PixelHeight());
  Vec2 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (const MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>()) {
    const Bounds b = r->WorldBounds();
    if (b.extents == Vec3(0.0f)) continue;
    for (const Vec3& corner : Utilities::GetBoundingBoxVertices(b.center, 2.0f * b.extents)) {
      const Vec3 s = camera.WorldToScreenPoint(corner);
      if (s.z <= camera.NearClipPlane) continue;
      lo = glm::min(lo, Vec2(s) / screen), hi = glm::max(hi, Vec2(s) / screen);
    }
  }
  lo = glm::max(lo, Vec2(0.0f)), hi = glm::min(hi, Vec2(1.0f));
  if (!(hi.x > lo.x) || !(hi.y > lo.y)) return std::nullopt;
  return std::pair(lo, hi);
}

// Whether an active object of that name draws something large enough to see in front of the
// camera, centred in the middle of the screen.
bool NamedObjectSeen(Engine& engine, const std::string& name) {
  const Camera* camera = Camera::Main(engine);
  if (!camera) return false;
  for (const auto& object : engine.Objects()) {
    if (!object || object->Name() != name || !object->ActiveInHierarchy()) continue;
    const auto rect = ProjectedMeshRect(*object, *camera);
    if (!rect) continue;
    const auto [lo, hi] = *rect;
    const Vec2 centre = (lo + hi) * 0.5f, size = hi - lo;
    if (centre.x >= kSeenLeft && centre.x <= kSeenRight && centre.y >= kSeenBottom &&
        centre.y <= kSeenTop && size.x * size.y >= kSeenAreaShare)
      return true;
  }
  return false;
}

bool WaitOver(const TourAim& aim, Engine& engine, const ScriptAction& action, Vec2 prefer,
              std::string& missing) {
  switch (aim.wait) {
    case TourWaitKind::None: return true;
    case TourWaitKind::Plane: {
      missing = "no tracked plane";
      const IArSession* session = CurrentArSession();
      if (!session) return false;
      std::vector<const IArDetectedPlane*> planes;
      session->GetPlanes(planes, TrackableQueryFilter::All);
      for (const IArDetectedPlane* p : planes)
        if (!p->SubsumedBy() && p->GetTrackingState() == TrackingState::Tracking) return true;
      return false;
    }
    case TourWaitKind::Depth:
      missing = "no depth under the point";
      return DepthReady() && DepthPoint(prefer).has_value();
    case TourWaitKind::Interactable: {
      missing = "\"" + action.target + "\" is not interactable";
      SceneObject* object = engine.Find(action.target);
      const Selectable* control = object ? object->GetComponent<Selectable>() : nullptr;
      return control && control->IsInteractable();
    }
    case TourWaitKind::Object:
      missing = "no object \"" + aim.object + "\"";
      return engine.Find(aim.object) != nullptr;
    case TourWaitKind::InView: {
      missing = "\"" + aim.object + "\" is not in view at a readable size";
      const SceneObject* object = engine.Find(aim.object);
      const Camera* camera = Camera::Main(engine);
      return object && camera && InView(*object, *camera);
    }
    case TourWaitKind::Seen:
      missing = "no object \"" + aim.object + "\" seen in the middle of the view";
      return NamedObjectSeen(engine, aim.object);
  }
  return true;
}

}  // namespace

std::string TakeTourAim(Json& event, const std::string& pointer, TourAim& aim) {
  if (!event.is_object()) return {};
  if (event.contains("tap") && event["tap"].is_object() && event["tap"].contains("target")) {
    Json& tap = event["tap"];
    const auto target = Lookup(kTargets, tap["target"]);
    if (!target) return pointer + "/tap/target" + Expected(kTargets, tap["target"]);
    aim.target = TourTargetKind(*target);
    if (tap.contains("atLeastM")) {
      if (!tap["atLeastM"].is_number() || tap["atLeastM"].get<double>() < 0)
        return pointer + "/tap/atLeastM: expected a distance in metres, got " + tap["atLeastM"].dump();
      aim.atLeastM = tap["atLeastM"].get<float>();
    }
    tap.erase("target");
    tap.erase("atLeastM");
    if (event.contains("cursor")) {
      if (!event["cursor"].is_string() || event["cursor"].get<std::string>().empty())
        return pointer + "/cursor: expected the name of the object with the depth reticle, got " +
               event["cursor"].dump();
      aim.cursor = event["cursor"].get<std::string>();
      event.erase("cursor");
    }
    // The preferred point, or the screen's middle, stands in until the target is found.
    if (!tap.contains("uv") && !tap.contains("position")) tap["uv"] = {0.5, 0.5};
  }
  if (event.contains("waitFor")) {
    const auto wait = Lookup(kWaits, event["waitFor"]);
    if (!wait) return pointer + "/waitFor" + Expected(kWaits, event["waitFor"]);
    aim.wait = TourWaitKind(*wait);
    event.erase("waitFor");
    if (aim.wait == TourWaitKind::Object || aim.wait == TourWaitKind::InView || aim.wait == TourWaitKind::Seen) {
      if (!event.contains("object") || !event["object"].is_string() ||
          event["object"].get<std::string>().empty())
        return pointer + "/object: expected the name of the object waited for, got " +
               event.value("object", Json()).dump();
      aim.object = event["object"].get<std::string>();
      event.erase("object");
    }
  }
  if (event.contains("within")) {
    if (!event["within"].is_number_integer() || event["within"].get<long long>() < 0 ||
        event["within"].get<long long>() > 100000)
      return pointer + "/within: expected a number of frames from 0 to 100000, got " +
             event["within"].dump();
    aim.withinFrames = event["within"].get<int>();
    event.erase("within");
  }
  return {};
}

bool ResolveTourAim(const TourAim& aim, Engine& engine, ScriptAction& action, std::string& missing) {
  const Vec2 screen = engine.GetInput().ScreenSize();
  Vec2 prefer(0.5f);
  if (!action.touches.empty())
    prefer = action.touches[0].uv ? action.touches[0].position
                                  : action.touches[0].position / glm::max(screen, Vec2(1));
  if (!WaitOver(aim, engine, action, prefer, missing)) return false;
  if (aim.target == TourTargetKind::None) return true;
  const std::optional<Vec2> uv = Resolve(aim, engine, prefer, missing);
  if (!uv || action.touches.empty()) return false;
  if (!aim.cursor.empty()) return PointCursor(engine, aim.cursor, *uv, missing);
  action.touches[0].position = *uv * screen;
  action.touches[0].uv = false;
  return true;
}

}  // namespace kelvaron::app
