// The interaction demos that need no rendering, judged on their own components (laser, paint, the
// walking character). Bounds: "ideal" and "phone", other profiles the phone's (the profile a user
// sees); each states what it leaves room for.
#include "evaluation/interaction_scene_judges.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "core/math_ops.hpp"
#include "engine/object_template.hpp"
#include "engine/rendering/line_renderer.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "evaluation/error_samples.hpp"
#include "evaluation/interaction_scene.hpp"
#include "evaluation/surface_offset.hpp"
#include "evaluation/view_aims.hpp"
#include "filters/position_filter.hpp"
#include "interaction/avatar_controller.hpp"
#include "interaction/avatar_path_controller.hpp"
#include "interaction/laser_beam.hpp"
#include "interaction/oriented_reticle.hpp"
#include "interaction/paint_emitter.hpp"
#include "interaction/splat_cannon.hpp"
#include "meshes/splat_mesh_from_depth.hpp"

namespace kelvaron::evaluation {
namespace {

double Percent(double part, double whole) { return whole > 0 ? 100.0 * part / whole : std::nan(""); }

using ViewWanted = std::function<bool(const vimbra::VimbraFrame&, const vimbra::WorldTracer&)>;

Result<std::unique_ptr<InteractionScene>> OpenWithDemo(const EvaluationCell& cell, const std::string& demo,
                                                       const ViewWanted& wanted = {}) {
  auto opened = InteractionScene::Open(cell, wanted);
  if (!opened) return Fail(opened.Error());
  if (const std::string failed = (*opened)->engine.LoadScene(demo); !failed.empty())
    return Fail("cannot load the " + demo + " demo: " + failed);
  return opened;
}

// ---- laser

constexpr int kLaserFrames = 150;  // five seconds: 20 m at the demo's 4 m/s

// A view whose five aims all show a surface from 1.2 to 4 m away, where the beam has room to
// bounce on in view (from a table top half a metre below the camera it leaves past the lens).
bool ShowsRoomToBounce(const vimbra::VimbraFrame& frame, const vimbra::WorldTracer&) {
  for (const Vec2& uv : kFiveAims) {
    const vimbra::SurfaceSample s = frame.TrueSurfaceAtScreenUv(uv);
    if (!s.hit || s.distance < 1.2f || s.distance > 4.0f) return false;
  }
  return true;
}

// The line's corners (start, bounces, head) of one beam fired at the middle of the view, until it
// has bounced twice or ended; empty when it did not fire. The beam pauses while its head is out
// of view: the camera then turns to the head, as a user follows the beam, and gives the depth
// three frames to catch up before it turns again.
std::vector<Vec3> FlyBeam(InteractionScene& s, LaserBeam& laser) {
  using State = LaserBeam::LaserState;
  laser.Shoot();
  std::vector<Vec3> corners;
  for (int i = 0, turned = -3; i < kLaserFrames; ++i) {
    s.Step();
    const State state = laser.CurrentState();
    if (state == State::Update) corners = laser.Line()->Positions;
    if (state == State::OutOfScreen && i - turned >= 3) {
      s.LookAt(laser.HeadPosition());
      turned = i;
    } else if (state == State::Inactive) {
      break;  // did not fire, or ended
    }
    if (corners.size() >= 4) break;  // start, two bounces, head
  }
  laser.Reset();
  s.Step();
  return corners;
}

// ---- the walking character

// A walk's feet heights (millimetres off the true ground below them) at every frame from the one
// the feet first come within 3 cm of the ground (a character that starts in the air, as the path
// demo's waits, first comes down) and the filter has settled, away from the edges of surfaces
// (where the character steps down slowly through the air), and how far it went.
struct Walk {
  ErrorSamples feet;
  int landedAt = -1;  // the frame the feet first reached the ground
  double walkedM = 0;
};

void JudgeFeet(InteractionScene& s, const SceneObject& andy, int frame, Walk& walk) {
  constexpr int kSettlingFrames = 15;
  const Vec3 p = andy.GetTransform().Position();
  const auto truth = s.TrueHeightBelow(p);
  if (!truth) return;
  if (walk.landedAt < 0 && std::abs(p.y - *truth) <= 0.03f) walk.landedAt = frame;
  if (walk.landedAt < 0 || frame < kSettlingFrames) return;
  for (const Vec3 d : {Vec3(0.06f, 0, 0), Vec3(0, 0, 0.06f)}) {
    const auto a = s.TrueHeightBelow(p + d), b = s.TrueHeightBelow(p - d);
    if (!a || !b || std::abs(*a - *b) > 0.05f) return;
  }
  walk.feet.Add(glm::distance(p, s.Eye()), 1000.0 * std::abs(p.y - *truth));
}

struct WalkBounds {
  Bound median, within3cm;
};

// The feet's scores; a walk that goes nowhere judges nothing, so under ideal depth it must cover
// 5 cm.
std::vector<Score> WalkScores(const Walk& walk, const WalkBounds& bounds, const std::string& profile) {
  const bool judged = walk.feet.Size() > 0;
  return {Judged("demo: median feet height off the true ground", "mm",
                 judged ? walk.feet.Quantile(0.5) : std::nan(""), bounds.median, profile),
          Judged("demo: frames with the feet within 3 cm of the true ground", "%",
                 judged ? 100.0 * walk.feet.ShareAtMost(30.0) : std::nan(""), bounds.within3cm, profile),
          Judged("demo: distance walked", "cm", 100.0 * walk.walkedM, AtLeast({{"ideal", 5}}), profile),
          Judged("demo: frames before the feet reached the ground", "count",
                 walk.landedAt >= 0 ? double(walk.landedAt) : std::nan(""), Bound{}, profile),
          Judged("demo: frames judged", "count", double(walk.feet.Size()), Bound{}, profile)};
}

// The character put on the surface: under ideal depth the probe finds the ground within its 2 cm
// step (the first point at or behind the surface) and the filter lags a little: 12 mm median, 95 %
// within 3 cm. The phone's depth errs by up to 1.4 cm at 3 m and flickers, which the character's
// filter mostly takes out: 20 mm and 85 %.
const WalkBounds kPlacedWalk{AtMost({{"ideal", 12}, {"phone", 20}}), AtLeast({{"ideal", 95}, {"phone", 85}})};
// The path demo's character waits in the air (0.9 m from the cursor towards the camera at room
// size, that times its size elsewhere) and comes down at its walking pace, its step shared between going down and going on: judged from the frame
// its feet first come within 3 cm of the ground, they are still settling: 30 mm and 60 %.
const WalkBounds kPathWalk{AtMost({{"ideal", 30}, {"phone", 30}}), AtLeast({{"ideal", 60}, {"phone", 60}})};

// The character's filter samples on the wall clock by default, as a phone's frames come; here
// frames come as fast as the machine runs them, so it samples on the frame clock, and a cell's
// numbers do not depend on the machine's load.
void FilterOnTheFrameClock(SceneObject& andy) {
  Engine& engine = andy.GetEngine();
  for (auto* filter : andy.GetComponentsInChildren<PositionFilter>(true))
    filter->SetClock([&engine] { return engine.GetTime().TimeSinceStart(); });
}

double Horizontal(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// A view with a flat stretch of floor or table to walk (five seconds at the room-sized character's
// 0.1 m/s); short of one anywhere on the path, a stretch of 20 cm will do.
constexpr float kWalkM = 0.5f, kShortestWalkM = 0.2f;
bool ShowsAWalk(const vimbra::VimbraFrame& frame, const vimbra::WorldTracer& truth) {
  return FlatStretch(frame, truth, kWalkM).has_value();
}

}  // namespace

Result<std::vector<Score>> JudgeLaserDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = OpenWithDemo(cell, "laser", ShowsRoomToBounce);
  if (!made) return Fail(made.Error());
  InteractionScene& s = **made;
  auto* laser = s.engine.FindObjectOfType<LaserBeam>();
  if (!laser) return Fail("the laser demo has no laser beam");
  int shots = 0, fired = 0, firstWithin = 0, seconds = 0, secondWithin = 0;
  ErrorSamples turns;  // degrees between the first outgoing leg and the bounce off the true surface
  for (const Vec3& aim : AimPoints(s.Frame(), kNineAims, 4.0f)) {
    s.LookAt(aim);
    s.Step(3);  // depth catches up with the turn
    ++shots;
    const std::vector<Vec3> corners = FlyBeam(s, *laser);
    if (corners.size() < 3) continue;
    ++fired;
    const SurfaceOffset first = OffTrueSurface(s.Tracer(), s.Eye(), corners[1]);
    firstWithin += first.truth.hit && first.alongNormal <= 0.02f;
    if (corners.size() < 4) continue;  // the head is the last corner
    if (first.truth.hit) {
      const Vec3 in = glm::normalize(corners[1] - corners[0]), out = glm::normalize(corners[2] - corners[1]);
      turns.Add(first.truth.distance, math::Angle(out, LaserBeam::Reflect(in, first.truth.normal)));
    }
    const SurfaceOffset second = OffTrueSurface(s.Tracer(), s.Eye(), corners[2]);
    ++seconds;
    secondWithin += second.truth.hit && second.alongNormal <= 0.05f;
  }
  // Ideal depth is smoothed, so at a corner or beside an object the normal the beam estimates
  // tilts and a bounce can come off blended depth: 80 % of first bounces within 2 cm, 60 % of
  // second ones within 5 cm, the outgoing leg 10 degrees off the true bounce at the median. The
  // phone's error grows with distance squared (1.4 cm at 3 m) and bleeds at silhouettes, where
  // the beam can bounce off depth in front of the wall, and tilts the normals: 60 %, 30 % and 30
  // degrees. Most first bounces send the beam back past the camera (it leans towards the normal,
  // which faces the camera), so second bounces are few: their scores are held to a bound where
  // there are any.
  const bool again = seconds >= 3;
  return std::vector<Score>{
      Judged("demo: first bounces within 2 cm of the true surface", "%", Percent(firstWithin, fired),
             AtLeast({{"ideal", 80}, {"phone", 60}}), profile),
      Judged("demo: second bounces within 5 cm of the true surface", "%", Percent(secondWithin, seconds),
             again ? AtLeast({{"ideal", 60}, {"phone", 30}}) : Bound{}, profile),
      Judged("demo: median angle of the leg after the first bounce from the true bounce", "deg",
             turns.Size() ? turns.Quantile(0.5) : std::nan(""),
             turns.Size() >= 3 ? AtMost({{"ideal", 10}, {"phone", 30}}) : Bound{}, profile),
      Judged("demo: second bounces", "count", seconds, Bound{}, profile),
      Judged("demo: shots that bounced", "count", fired, Bound{}, profile),
      Judged("demo: shots", "count", shots, Bound{}, profile)};
}

Result<std::vector<Score>> JudgePaintDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = OpenWithDemo(cell, "paint");
  if (!made) return Fail(made.Error());
  InteractionScene& s = **made;
  auto* emitter = s.engine.FindObjectOfType<PaintEmitter>();
  auto* reticle = emitter ? emitter->GetObject().GetComponent<OrientedReticle>() : nullptr;
  if (!reticle) return Fail("the paint demo has no brush on a reticle");
  int drops = 0, within = 0;
  ErrorSamples angles;
  for (const Vec2& uv : kNineAims) {
    reticle->ScreenPosition = uv;
    // The reticle blends a quarter of each new normal in per frame: 12 frames leave 3 % of the old.
    s.Step(12);
    emitter->Drop();
    const SceneObject* drop = emitter->Drops().empty() ? nullptr : emitter->Drops().back().Get();
    if (!drop) continue;
    const SurfaceOffset off = OffTrueSurface(s.Tracer(), s.Eye(), drop->GetTransform().Position());
    if (!off.truth.hit) continue;
    ++drops;
    within += off.alongNormal <= 0.02f;
    angles.Add(off.truth.distance, math::Angle(drop->GetTransform().Up(), off.truth.normal));
  }
  // Ideal depth is smoothed over a few pixels, which rounds corners and silhouettes: a drop beside
  // one may sit a little off, 85 % within 2 cm. A scanned world's surfaces are small triangles
  // that tilt from one to the next, while the reticle's normal is that of a 5 x 5 window of depth
  // pixels: 10 degrees apart at the median on the scanned desk, so 15 degrees. The phone's error (1.4 cm
  // at 3 m, growing with distance squared, correlated over pixels) tilts the patch the normal comes
  // from, and its bleeding puts a drop beside a silhouette on the wrong side: 50 % and 20 degrees.
  return std::vector<Score>{
      Judged("demo: drops within 2 cm of the true surface", "%", Percent(within, drops),
             AtLeast({{"ideal", 85}, {"phone", 50}}), profile),
      Judged("demo: median angle of the drops from the true normal", "deg",
             drops ? angles.Quantile(0.5) : std::nan(""), AtMost({{"ideal", 15}, {"phone", 20}}), profile),
      Judged("demo: drops judged", "count", drops, Bound{}, profile)};
}

Result<std::vector<Score>> JudgeAvatarDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = InteractionScene::Open(cell, ShowsAWalk);
  if (!made) return Fail(made.Error());
  InteractionScene& s = **made;
  std::string error;
  auto avatar = s.engine.GetAssets().Load<ObjectTemplate>("templates/avatar.json", &error);
  if (!avatar) return Fail("cannot load the character: " + error);
  Walk walk;
  const auto stretch = FlatStretch(s.Frame(), s.Tracer(), kShortestWalkM);
  if (!stretch) return WalkScores(walk, kPlacedWalk, profile);
  SceneObject* andy = s.engine.Instantiate(*avatar);
  FilterOnTheFrameClock(*andy);
  andy->GetTransform().SetPosition(stretch->from.surface.point);
  s.Step();
  // The view sizes the character on its first frame, and its stride and reach with it (at a desk
  // a fraction of the room's): the target goes just beyond its own reach past the stretch's far
  // end, so it walks the whole stretch but the last 5 cm of its size, and it is given the frames
  // its own speed needs for that (up to 40 s; a small character on a long stretch walks part).
  auto* controller = andy->GetComponent<AvatarController>();
  const float k = controller->ViewScale();
  const Vec3 from = stretch->from.surface.point, to = stretch->to.surface.point;
  const Vec3 along = glm::normalize(Vec3(to.x - from.x, 0, to.z - from.z));
  SceneObject* target = s.engine.CreateObject("Target");
  target->GetTransform().SetPosition(to + (AvatarController::_distanceToPickUp - 0.05f) * k * along +
                                     Vec3(0, 0.05f, 0));
  controller->AddNewCubeObject(target);
  constexpr int kFps = int(1.0 / kJudgedFrameTime + 0.5), kLongestWalkFrames = 40 * kFps;
  const double metresPerFrame = controller->BaseSpeed * k / kFps;
  const int frames = std::clamp(int(std::ceil(Horizontal(from, to) / metresPerFrame)), 5 * kFps, kLongestWalkFrames);
  for (int frame = 0; frame < frames; ++frame) {
    s.Step();
    JudgeFeet(s, *andy, frame, walk);
  }
  walk.walkedM = Horizontal(andy->GetTransform().Position(), from);
  return WalkScores(walk, kPlacedWalk, profile);
}

Result<std::vector<Score>> JudgeAvatarPathDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = OpenWithDemo(cell, "avatar_path", ShowsAWalk);
  if (!made) return Fail(made.Error());
  InteractionScene& s = **made;
  auto* path = s.engine.FindObjectOfType<AvatarPathController>();
  OrientedReticle* cursor = path && path->DepthCursor ? path->DepthCursor->GetComponent<OrientedReticle>() : nullptr;
  if (!cursor || !path->Andy) return Fail("the path demo has no depth cursor or character");
  SceneObject& andy = *path->Andy;
  FilterOnTheFrameClock(andy);
  Walk walk;
  Vec3 last = andy.GetTransform().Position();
  int frame = 0;
  // Waypoints at the near end of a flat stretch in view, its middle and its far end, so that the
  // character walks away from the camera (without a stretch, at upward surfaces in view, or the
  // middle of the view).
  std::vector<Vec2> uvs = {{0.5f, 0.5f}};
  if (const auto stretch = FlatStretch(s.Frame(), s.Tracer(), kShortestWalkM))
    uvs = {stretch->from.uv, 0.5f * (stretch->from.uv + stretch->to.uv), stretch->to.uv};
  else if (const auto up = UpwardSurfaces(s.Frame()); !up.empty())
    uvs = {up.front().uv, up[up.size() / 2].uv, up.back().uv};
  // Each is walked for the frames the room-sized character needs for 40 cm; a character the view
  // made smaller walks slower and is given as many more (up to 20 s).
  const auto* controller = andy.GetComponent<AvatarController>();
  for (const Vec2 uv : uvs) {
    cursor->ScreenPosition = uv;
    s.Step(6);  // the cursor moves onto the surface there
    path->DropWaypoint();
    if (frame == 0) last = andy.GetTransform().Position();  // from where it waited
    const float k = controller ? controller->ViewScale() : 1.0f;
    const int frames = std::min(int(std::ceil(120 / k)), 600);
    for (int i = 0; i < frames; ++i, ++frame) {
      s.Step();
      JudgeFeet(s, andy, frame, walk);
      const Vec3 p = andy.GetTransform().Position();
      walk.walkedM += Horizontal(p, last);
      last = p;
    }
  }
  return WalkScores(walk, kPathWalk, profile);
}

Result<std::vector<Score>> JudgeSplatsDemo(const EvaluationCell& cell, const std::string& profile) {
  auto made = OpenWithDemo(cell, "splats");
  if (!made) return Fail(made.Error());
  InteractionScene& s = **made;
  auto* cannon = s.engine.FindObjectOfType<SplatCannon>();
  if (!cannon) return Fail("the splat demo has no cannon");
  std::set<const SplatMeshFromDepth*> seen;
  int splats = 0, vertices = 0, within = 0;
  ErrorSamples angles;
  for (const Vec3& aim : AimPoints(s.Frame(), kFiveAims, 4.0f)) {
    s.LookAt(aim);
    s.Step(12);  // depth catches up with the turn, and the reticle's normal with the depth
    cannon->Shoot();
    const SplatMeshFromDepth* splat = nullptr;
    for (int i = 0; i < 90 && !splat; ++i) {
      s.Step();
      for (const SplatMeshFromDepth* found : s.engine.FindObjectsOfType<SplatMeshFromDepth>())
        if (seen.insert(found).second) splat = found;
    }
    if (!splat) continue;  // no depth at the reticle: the ball flew nowhere to land
    s.Step(2);             // the splat fits itself to the surface when it starts
    const auto* filter = splat->GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->GetMesh() : nullptr;
    if (!mesh || mesh->VertexCount() != splat->Width * splat->Height) continue;
    const Transform& t = splat->GetTransform();
    const SurfaceOffset centre = OffTrueSurface(s.Tracer(), s.Eye(), t.Position());
    if (!centre.truth.hit) continue;
    ++splats;
    // The inner vertices as drawn, each off the true surface seen through it. Where they lie on
    // it, the splat's mean normal against the true surface's mean normal there: a splat over a
    // box's front and a strip of its top faces between the two, whichever of them its centre
    // lands on.
    Vec3 normal(0.0f), trueNormal(0.0f);
    for (int y = 1; y + 1 < splat->Height; ++y)
      for (int x = 1; x + 1 < splat->Width; ++x) {
        const auto k = static_cast<std::size_t>(y * splat->Width + x);
        const SurfaceOffset off = OffTrueSurface(s.Tracer(), s.Eye(), t.TransformPoint(mesh->Vertices()[k]));
        ++vertices;
        if (!off.truth.hit || off.alongNormal > 0.02f) continue;
        ++within;
        normal += mesh->Normals()[k];
        trueNormal += off.truth.normal;
      }
    if (glm::length(trueNormal) > 0.0f)
      angles.Add(centre.truth.distance, math::Angle(normal, trueNormal));
  }
  // Ideal depth is smoothed: a splat across an edge or a corner bends with it, and where it
  // overhangs an edge it lies flat in the air (the tabletop's and the desk's small objects: a
  // fifth of the vertices off, 11 degrees on the scanned desk): 75 % of the vertices within 2 cm,
  // 25 degrees at the median. Under the phone the splat fits itself to
  // noisy depth, correlated over pixels, which tilts and shifts its patch (1.4 cm at 3 m, growing
  // with distance squared), and small objects lose their depth: 50 % and 15 degrees.
  return std::vector<Score>{
      Judged("demo: splat vertices within 2 cm of the true surface", "%", Percent(within, vertices),
             AtLeast({{"ideal", 75}, {"phone", 50}}), profile),
      Judged("demo: median angle of the splats from the true normal", "deg",
             splats ? angles.Quantile(0.5) : std::nan(""), AtMost({{"ideal", 25}, {"phone", 15}}), profile),
      Judged("demo: splats judged", "count", splats, Bound{}, profile)};
}

}  // namespace kelvaron::evaluation
