// The plane query service, the plane generator and visualiser, and the shadow receivers on
// detected planes: against scripted planes, and against the desktop runtime's room.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "backends/vimbra/planes/detected_plane_generator.hpp"
#include "backends/vimbra/planes/detected_plane_visualizer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"
#include "depth/binding/fake_ar_session.hpp"
#include "engine/engine_system.hpp"
#include "engine/object_template.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "meshes/shadow_plane_receiver.hpp"
#include "shared/vimbra_plane_util.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {
namespace {

using Query = VimbraPlaneUtil::VimbraPlaneUtilQuery;

// A plane whose answers are mostly public fields, so a test can change it between frames and see
// how its users react. It owns neither the subsuming plane nor the anchors. The extents stay 1
// whatever the boundary is, so sizes have to be read from the polygon.
class ScriptedPlane : public IArDetectedPlane {
 public:
  Pose centre;
  std::vector<Vec3> boundary;
  TrackingState state = TrackingState::Tracking;
  const IArDetectedPlane* subsumedBy = nullptr;
  std::vector<const IArAnchor*> anchors;

  TrackingState GetTrackingState() const override { return state; }
  void GetAllAnchors(std::vector<const IArAnchor*>& out) const override { out = anchors; }
  Pose CenterPose() const override { return centre; }
  float ExtentX() const override { return 1; }
  float ExtentZ() const override { return 1; }
  DetectedPlaneType PlaneType() const override { return DetectedPlaneType::HorizontalUpwardFacing; }
  const IArDetectedPlane* SubsumedBy() const override { return subsumedBy; }
  void GetBoundaryPolygon(std::vector<Vec3>& out) const override { out = boundary; }
};

// Planes by filter, counting how often it is asked.
class PlaneSession : public FakeArSession {
 public:
  std::vector<const IArDetectedPlane*> all, fresh, updated;
  SessionStatus status = SessionStatus::Tracking;
  // Mutable because GetPlanes is const in the session interface and still has to count its calls.
  mutable int queries = 0;
  SessionStatus Status() const override { return status; }
  void GetPlanes(std::vector<const IArDetectedPlane*>& out,
                 TrackableQueryFilter filter) const override {
    ++queries;
    // A filter other than All or New gets the updated list.
    out = filter == TrackableQueryFilter::All   ? all
          : filter == TrackableQueryFilter::New ? fresh
                                                : updated;
  }
};

// A level square around centre, raised by y, with corners half away on each axis: Square(0.2f, 1)
// runs from (-1, 0.2, -1) to (1, 0.2, 1).
ScriptedPlane Square(float y, float half, Vec3 centre = Vec3(0)) {
  ScriptedPlane p;
  p.centre.position = centre + Vec3(0, y, 0);
  // Counter-clockwise from +X towards +Z, as the runtime gives boundaries.
  for (Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
    p.boundary.push_back(p.centre.position + Vec3(c.x * half, 0, c.y * half));
  return p;
}

class PlaneUtilTest : public EngineFixture {
 protected:
  PlaneUtilTest() {
    engine.CreateScene("planes");
    engine.Provide<IArSession>(&session);
  }
  // The session member is destroyed before the base fixture, so the engine must let go of the
  // pointer here or it would hold a dangling one.
  ~PlaneUtilTest() override { engine.Provide<IArSession>(nullptr); }
  PlaneSession session;
};

TEST_F(PlaneUtilTest, OneRuntimeQueryPerFrameAndCopiesHandedOut) {
  ScriptedPlane high = Square(1.0f, 1), low = Square(0.2f, 1), alsoLow = Square(0.2f, 2);
  session.all = {&high, &low, &alsoLow};
  session.updated = {&low};
  Frames(1);
  VimbraPlaneUtil* util = VimbraPlaneUtil::Instance();
  ASSERT_NE(util, nullptr);
  // Counted from here, so that queries made while the first frame ran do not matter.
  const int before = session.queries;
  auto planes = util->GetPlanes(Query::All);
  std::sort(planes.begin(), planes.end());  // a caller's own copy
  planes.clear();
  EXPECT_EQ(util->GetPlanes(Query::All).size(), 3u);
  EXPECT_TRUE(util->GetSessionPlanes());
  EXPECT_EQ(util->GetLowestPlane(Query::All), &low);  // the first of equal heights
  EXPECT_FLOAT_EQ(util->GetLowestPlaneY(), 0.2f);
  // A query value of 7 gives an empty list and does not fall back to all three planes.
  EXPECT_TRUE(util->GetPlanes(7).empty());
  EXPECT_EQ(session.queries - before, 3);  // all, new and updated, once
  Frames(1);
  util->GetPlanes(Query::New);
  util->GetLowestPlaneY();
  // The new frame makes the cache stale once: three more queries, however many calls follow within
  // that frame.
  EXPECT_EQ(session.queries - before, 6);
}

TEST_F(PlaneUtilTest, NoPlanesOrNoTrackingKeepTheCache) {
  Frames(1);
  VimbraPlaneUtil* util = VimbraPlaneUtil::Instance();
  // With no plane known the lowest height is the largest finite float, so callers must expect that
  // value and a null lowest plane.
  EXPECT_EQ(util->GetLowestPlaneY(), 3.4028235e38f);
  EXPECT_EQ(util->GetLowestPlane(Query::All), nullptr);
  EXPECT_FALSE(util->HasPlanes());
  ScriptedPlane floor = Square(0.0f, 1);
  session.all = {&floor};
  // The session already lists the floor, but planes are not taken over until its status is
  // Tracking.
  session.status = SessionStatus::LostTracking;
  Frames(1);
  EXPECT_FALSE(util->HasPlanes());
  session.status = SessionStatus::Tracking;
  Frames(1);
  EXPECT_TRUE(util->HasPlanes());
  session.status = SessionStatus::NotTracking;
  session.all.clear();
  Frames(1);
  // The session's list is empty by now, yet the floor at height 0 is still remembered because
  // tracking is off. Destroying the utility is what drops it.
  EXPECT_FLOAT_EQ(util->GetLowestPlaneY(), 0.0f);
  util->Destroy();
  EXPECT_FALSE(util->HasPlanes());
}

TEST(ShadowPlaneReceiverGeometry, TriangleAndFeather) {
  // A triangle with corners 0.5 m and 2 m from the centre.
  const std::vector<Vec3> boundary = {{0.5f, 0, 0}, {0, 0, 2}, {-1.2f, 0, -1.6f}};
  ShadowPlaneReceiver::Geometry g;
  ShadowPlaneReceiver::BuildGeometry(boundary, Vec3(0), g);
  // Each boundary corner gives an outer vertex (0 to 2) and an inner one (3 to 5), moved towards
  // the centre by 0.2 m or 20 % of its distance, whichever is less. The corner at 0.5 m moves 0.1
  // m to 0.4; the one at 2 m would move 0.4 m, so the limit of 0.2 m puts it at 1.8.
  ASSERT_EQ(g.vertices.size(), 6u);
  // The fan and the ring, each triangle's corners listed in reverse (clockwise from above).
  const std::vector<std::uint32_t> expected = {3, 5, 4, 0, 3, 1, 3, 4, 1, 1, 4, 2,
                                               4, 5, 2, 2, 5, 0, 5, 3, 0};
  EXPECT_EQ(g.indices, expected);
  EXPECT_NEAR(g.vertices[3].x, 0.4f, 1e-6f);  // 20 % cap
  EXPECT_NEAR(g.vertices[4].z, 1.8f, 1e-6f);  // 0.2 m in
  // The feather is in the vertex alpha: 0 on the outer ring, 1 on the inner one, blended across
  // the triangles between them.
  EXPECT_EQ(g.colors[0].a, 0.0f);
  EXPECT_EQ(g.colors[5], Color(1, 1, 1, 1));
  for (std::size_t t = 0; t < g.indices.size(); t += 3) {  // front faces point up
    const Vec3 a = g.vertices[g.indices[t]], b = g.vertices[g.indices[t + 1]],
               c = g.vertices[g.indices[t + 2]];
    // For the first triangle (3, 5, 4) the edges are (-1.48, 0, -1.44) and (-0.4, 0, 1.8), whose
    // cross product has y = 0.576 + 2.664 = 3.24.
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << t / 3;
  }
  for (const Vec2& uv : g.uvs) EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
  // A wall seen along x has no x extent: its u is 0, not NaN.
  ShadowPlaneReceiver::BuildGeometry({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
                                     Vec3(1, 0.5f, 0.5f), g);
  for (const Vec2& uv : g.uvs) EXPECT_EQ(uv.x, 0.0f);
}

TEST(ShadowPlaneReceiverGeometry, BoundaryChangeThreshold) {
  const std::vector<Vec3> a = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  std::vector<Vec3> b = a;
  b[1].x += 0.9e-5f;
  EXPECT_TRUE(ShadowPlaneReceiver::SameBoundary(a, b));
  // This adds to the earlier shift, so the corner is now about 1.4e-5 away from its place in a,
  // beyond the tolerance that 0.9e-5 stayed within.
  b[1].x += 0.5e-5f;
  EXPECT_FALSE(ShadowPlaneReceiver::SameBoundary(a, b));
  // A different number of corners counts as a change even where the shared ones match.
  EXPECT_FALSE(ShadowPlaneReceiver::SameBoundary(a, {a[0], a[1]}));
}

class ReceiverTest : public PlaneUtilTest {
 protected:
  ShadowPlaneReceiver* MakeReceiver() {
    SceneObject* o = Create("receiver");
    o->AddComponent<MeshFilter>();
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());
    return o->AddComponent<ShadowPlaneReceiver>();
  }
};

TEST_F(ReceiverTest, FollowsThePlane) {
  ScriptedPlane plane = Square(0.0f, 1);
  ShadowPlaneReceiver* receiver = MakeReceiver();
  Frames(1);  // unbound: nothing
  EXPECT_EQ(receiver->MeshBuilds(), 0);
  receiver->Initialize(&plane);
  // Initialize builds the mesh at once, without waiting for a frame.
  EXPECT_EQ(receiver->MeshBuilds(), 1);
  auto* renderer = receiver->GetComponent<MeshRenderer>();
  const float rotation = renderer->GetMaterial()->GetFloat("_UvRotation");
  EXPECT_TRUE(rotation >= 0 && rotation <= 360);
  EXPECT_EQ(renderer->GetMaterial()->GetVector("_PlaneNormal"), Vec4(0, 1, 0, 0));
  Frames(3);
  EXPECT_EQ(receiver->MeshBuilds(), 1);  // unchanged boundary
  // Moving one corner by half a metre is far over the tolerance, so the next frame rebuilds
  // exactly once.
  plane.boundary[2].x += 0.5f;
  Frames(1);
  EXPECT_EQ(receiver->MeshBuilds(), 2);
  EXPECT_FALSE(receiver->HasAnchorsAttached());
  plane.state = TrackingState::Paused;
  Frames(1);
  // A pause only hides the receiver; the object survives and shows again when tracking returns.
  EXPECT_FALSE(renderer->Enabled());
  plane.state = TrackingState::Tracking;
  Frames(1);
  EXPECT_TRUE(renderer->Enabled());
  ScriptedPlane bigger = Square(0.0f, 3);
  plane.subsumedBy = &bigger;
  // Taken before the frame in which the receiver destroys its own object, because the Ref tells
  // that the object is gone. The raw receiver and renderer pointers must not be used after that
  // frame.
  Ref<SceneObject> object = &receiver->GetObject();
  Frames(1);
  EXPECT_FALSE(object);
}

TEST_F(ReceiverTest, VisualiserShowsAnchoredObjectOnlyWithAnchors) {
  ScriptedPlane plane = Square(0.0f, 1);
  SceneObject* o = Create("plane");
  o->AddComponent<MeshFilter>();
  o->AddComponent<MeshRenderer>();
  auto* visualiser = o->AddComponent<DetectedPlaneVisualizer>();
  SceneObject* child = Create("shadow");
  child->GetTransform().SetParent(&o->GetTransform());
  visualiser->AnchoredObject = child;
  visualiser->Initialize(&plane);
  EXPECT_FALSE(child->ActiveSelf());
  Mesh* mesh = o->GetComponent<MeshFilter>()->GetMesh();
  ASSERT_NE(mesh, nullptr);
  // One vertex for each boundary corner; the visualiser adds no inner ring as the shadow receiver
  // does.
  EXPECT_EQ(mesh->VertexCount(), 4);
  const auto& v = mesh->Vertices();
  const auto& idx = mesh->GetIndices();
  for (std::size_t t = 0; t < idx.size(); t += 3)
    EXPECT_GT(glm::cross(v[idx[t + 1]] - v[idx[t]], v[idx[t + 2]] - v[idx[t]]).y, 0.0f);
  int anchor = 0;
  // Only whether the list is empty should matter to the visualiser. The pointer leads to an int
  // and not to an anchor, so it must not be dereferenced.
  plane.anchors = {reinterpret_cast<const IArAnchor*>(&anchor)};
  Frames(1);
  EXPECT_TRUE(child->ActiveSelf());
  plane.anchors.clear();
  Frames(1);
  EXPECT_FALSE(child->ActiveSelf());
}

// ---- Against the desktop runtime ----

class RuntimeStepper : public EngineSystem {
 public:
  explicit RuntimeStepper(vimbra::VimbraRuntime& runtime) : _runtime(runtime) {}
  // Each engine frame moves the simulated runtime on by a fixed 0.1 s, independent of the wall
  // clock, so 12 frames are 1.2 s of sensor time.
  void BeginFrame(Engine&) override { _runtime.Update(0.1); }

 private:
  vimbra::VimbraRuntime& _runtime;
};

class RoomPlanes : public EngineFixture {
 protected:
  void SetUp() override {
    vimbra::VimbraRuntime::Options options;
    options.sensors.depthSize = {80, 60};
    auto created = vimbra::VimbraRuntime::Create("room", options);
    ASSERT_TRUE(created) << created.Error();
    runtime = std::move(created).Value();
    engine.CreateScene("room");
    engine.Provide<IArSession>(runtime.get());
    stepper = std::make_unique<RuntimeStepper>(*runtime);
    engine.AddSystem(stepper.get());
  }
  void TearDown() override {
    // Shut down first, while the runtime and the stepper that the engine still points to are
    // alive. Both are members of this fixture and are destroyed before the base class.
    engine.Shutdown();
    engine.RemoveSystem(stepper.get());
    engine.Provide<IArSession>(nullptr);
  }
  void LookAt(Vec3 from, Vec3 to) {
    // The two points must differ, since the view direction is their difference.
    runtime->SetCameraPose({from, math::LookRotation(to - from)});
  }
  // Declared before the stepper, which holds a reference to it: members are destroyed in reverse
  // order, so the runtime goes last.
  std::unique_ptr<vimbra::VimbraRuntime> runtime;
  std::unique_ptr<RuntimeStepper> stepper;
};

TEST_F(RoomPlanes, ReceiversLieOnTheTrueSurfacesAndTheFloorIsLowest) {
  // A template of one receiver, as a demo gives the generator.
  UseTempAssets();
  files.Write("receiver.json", R"({"object": {"name": "Receiver", "components": [
    {"type": "MeshFilter"}, {"type": "MeshRenderer"}, {"type": "ShadowPlaneReceiver"}]}})");
  auto prefab = engine.GetAssets().Load<ObjectTemplate>("receiver.json");
  ASSERT_TRUE(prefab);
  auto* generator = Create("Planes")->AddComponent<DetectedPlaneGenerator>();
  generator->DetectedPlanePrefab = prefab;
  LookAt({0.2f, 1.4f, -0.5f}, {0.3f, 0.0f, 1.5f});
  Frames(12);
  // The first view looks down at the floor; this one, from the same spot, looks further into the
  // room and higher up, so that more than the floor can be found.
  LookAt({0.2f, 1.4f, -0.5f}, {1.5f, 0.8f, 3.0f});
  Frames(12);
  ASSERT_GT(generator->GeneratedCount(), 0);
  // The room's floor is at height 0, and its detected plane may be off by 2 cm.
  EXPECT_NEAR(VimbraPlaneUtil::Instance()->GetLowestPlaneY(), 0.0f, 0.02f);

  int checked = 0;
  for (ShadowPlaneReceiver* receiver : engine.FindObjectsOfType<ShadowPlaneReceiver>()) {
    const IArDetectedPlane* plane = receiver->GetPlane();
    ASSERT_NE(plane, nullptr);
    // Planes that are not tracked are left out, as their receivers are hidden and need not match a
    // surface.
    if (plane->GetTrackingState() != TrackingState::Tracking) continue;
    const Vec3 normal = plane->CenterPose().Up();
    const Vec3 centre = plane->CenterPose().position;
    // The mesh vertices are taken as world positions, without applying the receiver's transform.
    for (Vec3 v : receiver->GetComponent<MeshFilter>()->GetMesh()->Vertices()) {
      // The true surface under each vertex, found from just in front of it; border vertices are
      // nudged 1 cm inwards (along the plane) so that the ray does not graze a table's edge.
      v += glm::normalize(centre - v) * 0.01f;
      const auto hit = runtime->Simulator().Tracer().Cast(v + normal * 0.05f, -normal, 0.2f);
      ASSERT_TRUE(hit.hit) << "nothing under " << v.x << ", " << v.y << ", " << v.z;
      // The ray starts 5 cm in front of the vertex, so a vertex exactly on the surface gives 0.05,
      // and the tolerance allows 1 cm to either side.
      EXPECT_NEAR(hit.distance, 0.05f, 0.01f);
      ++checked;
    }
  }
  // Without this the test would pass when every plane had been skipped.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace kelvaron::testing
