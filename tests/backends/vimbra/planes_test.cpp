// Detected planes, hit tests and anchors of the desktop runtime, against the world's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"

namespace kelvaron::vimbra {
namespace {

Pose LookFrom(Vec3 position, Vec3 target) {
  return {position, math::LookRotation(target - position)};
}

// Shoelace formula in the plane's own frame, where the polygon lies in local X and Z. The unit
// square (0,0), (1,0), (1,1), (0,1) gives the terms 0, 1, 1, 0, so the area is 1. Fewer than three
// points give zero, and a clockwise polygon comes out negative, so a test that asks for a positive
// area checks the winding too.
float PolygonArea(const IArDetectedPlane& plane) {
  std::vector<Vec3> polygon;
  plane.GetBoundaryPolygon(polygon);
  const Pose pose = plane.CenterPose();
  float area = 0.0f;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec3 a = pose.InverseTransformPoint(polygon[i]);
    // The modulo joins the last corner to the first, which closes the outline.
    const Vec3 b = pose.InverseTransformPoint(polygon[(i + 1) % polygon.size()]);
    area += a.x * b.z - b.x * a.z;
  }
  return area * 0.5f;  // positive: counter-clockwise from +X towards +Z
}

// Each test gets its own fixture object and so a fresh runtime with no planes found yet. View
// drives that runtime, and PlaneOn then picks a plane by where it lies, since the lists also hold
// planes from earlier views.
class Planes : public ::testing::Test {
 protected:
  void SetUp() override {
    VimbraRuntime::Options options;
    options.sensors.depthSize = {80, 60};  // enough to find planes, and quick
    auto created = VimbraRuntime::Create("room", options);
    // A fatal failure here makes gtest skip the test body, so the tests can use the runtime
    // without checking it.
    ASSERT_TRUE(created) << created.Error();
    runtime = std::move(created).Value();
  }
  // Looks from a pose for a few raw images and returns all planes.
  std::vector<const IArDetectedPlane*> View(const Pose& pose, int frames = 2) {
    runtime->SetCameraPose(pose);
    std::vector<const IArDetectedPlane*> planes;
    for (int i = 0; i < frames; ++i) {
      runtime->Update(0.1);
      // The list is filled anew on each pass, so what is returned is the state after the last
      // frame.
      runtime->GetPlanes(planes, TrackableQueryFilter::All);
    }
    return planes;
  }
  // The live plane whose centre lies on a world surface of that name.
  const IArDetectedPlane* PlaneOn(const std::vector<const IArDetectedPlane*>& planes,
                                  const std::string& surface) {
    const Surface* s = nullptr;
    for (const Surface& candidate : runtime->GetWorld().surfaces)
      if (candidate.name == surface) s = &candidate;
    for (const IArDetectedPlane* p : planes) {
      // A subsumed plane stays in the list beside its survivor and may lie on the same surface, so
      // it must not be the answer.
      if (p->SubsumedBy()) continue;
      // The centre is taken into the surface's frame so that a plain box check works for tilted
      // surfaces as well. A flat surface has no thickness, so its half height is zero. The 0.01 of
      // slack then lets a centre lie slightly off it: with a size of 5 along x, local x may reach
      // 2.51 and local y 0.01.
      const Vec3 local = s->pose.InverseTransformPoint(p->CenterPose().position);
      const Vec3 half =
          s->type == ShapeType::Plane ? Vec3(s->size.x, 0.0f, s->size.z) * 0.5f : s->size * 0.5f;
      if (glm::all(glm::lessThanEqual(glm::abs(local), half + 0.01f))) return p;
    }
    return nullptr;
  }

  // Owns the session that the plane pointers come from. The tests keep such pointers across
  // updates and compare them, so a plane must stay the same object while it grows or is merged.
  std::unique_ptr<VimbraRuntime> runtime;
};

// From 1.4 up, looking down at a floor point 1.1 further along Z. Several tests start here because
// the floor fills the middle of the view.
const Pose kFloorNear = LookFrom({0.0f, 1.4f, -0.5f}, {0.0f, 0.0f, 0.6f});

TEST_F(Planes, AppearAndGrowAsTheyAreSeen) {
  std::vector<const IArDetectedPlane*> planes;
  runtime->SetCameraPose(kFloorNear);
  // One update only: the New filter reports a plane just in the frame that found it, so a second
  // update before the query would lose the floor.
  runtime->Update(0.1);
  runtime->GetPlanes(planes, TrackableQueryFilter::New);
  const IArDetectedPlane* floor = PlaneOn(planes, "floor");
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->PlaneType(), DetectedPlaneType::HorizontalUpwardFacing);
  EXPECT_EQ(floor->GetTrackingState(), TrackingState::Tracking);
  EXPECT_NEAR(floor->CenterPose().position.y, 0.0f, 1e-4f);
  EXPECT_LT(glm::distance(floor->CenterPose().Up(), Vec3(0, 1, 0)), 1e-4f);
  std::vector<Vec3> polygon;
  floor->GetBoundaryPolygon(polygon);
  ASSERT_GE(polygon.size(), 3u);
  for (const Vec3& p : polygon) {
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_LE(std::abs(p.x), 2.5f + 1e-4f);  // inside the real floor
  }
  const float first = PolygonArea(*floor);
  EXPECT_GT(first, 0.1f);

  // The floor is new only in the frame that found it.
  runtime->Update(0.1);
  runtime->GetPlanes(planes, TrackableQueryFilter::New);
  EXPECT_EQ(std::find(planes.begin(), planes.end(), floor), planes.end());

  // Turning to see more of the floor grows the same plane.
  runtime->SetCameraPose(LookFrom({0.0f, 1.4f, -0.5f}, {1.2f, 0.0f, 2.0f}));
  runtime->Update(0.1);
  runtime->GetPlanes(planes, TrackableQueryFilter::Updated);
  // Finding the old pointer among the updated planes proves that the known plane grew, rather than
  // a second one appearing beside it.
  EXPECT_NE(std::find(planes.begin(), planes.end(), floor), planes.end());
  EXPECT_GT(PolygonArea(*floor), first * 1.2f);
  // The extents span a rectangle around the polygon, so their product cannot be smaller than the
  // polygon's area. The factor 0.99 leaves room for rounding.
  EXPECT_GT(floor->ExtentX() * floor->ExtentZ(), PolygonArea(*floor) * 0.99f);
}

TEST_F(Planes, TypesAndNormalsFollowTheSurfaces) {
  auto planes = View(LookFrom({0.0f, 1.5f, -0.6f}, {0.3f, 0.8f, 3.0f}));
  const IArDetectedPlane* table = PlaneOn(planes, "table top");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->PlaneType(), DetectedPlaneType::HorizontalUpwardFacing);
  EXPECT_NEAR(table->CenterPose().position.y, 0.765f, 1e-3f);

  planes = View(LookFrom({0.0f, 1.2f, 2.0f}, {0.0f, 2.6f, 3.5f}));
  const IArDetectedPlane* ceiling = PlaneOn(planes, "ceiling");
  ASSERT_NE(ceiling, nullptr);
  EXPECT_EQ(ceiling->PlaneType(), DetectedPlaneType::HorizontalDownwardFacing);
  // A plane's up axis is its surface normal on the visible side, so for a ceiling it points down
  // into the room.
  EXPECT_LT(glm::distance(ceiling->CenterPose().Up(), Vec3(0, -1, 0)), 1e-4f);

  planes = View(LookFrom({0.0f, 1.4f, 2.0f}, {2.5f, 1.4f, 2.5f}));
  const IArDetectedPlane* wall = PlaneOn(planes, "right wall");
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->PlaneType(), DetectedPlaneType::Vertical);
  EXPECT_LT(glm::distance(wall->CenterPose().Up(), Vec3(-1, 0, 0)), 1e-4f) << "faces the room";

  // The dark television gives no raw depth, so no plane.
  planes = View(LookFrom({-0.6f, 1.35f, 4.3f}, {-0.6f, 1.35f, 5.46f}));
  EXPECT_EQ(PlaneOn(planes, "television"), nullptr);
}

// Parts of the floor seen far apart are separate planes at first; seen together they merge.
TEST_F(Planes, PlanesThatGrowTogetherAreSubsumed) {
  // The result is dropped, but the runtime keeps the plane, and the next view returns it together
  // with the second one.
  View(LookFrom({-1.6f, 1.0f, 0.2f}, {-1.6f, 0.0f, 0.6f}));
  auto planes = View(LookFrom({1.6f, 1.0f, 0.2f}, {1.6f, 0.0f, 0.6f}));
  std::vector<const IArDetectedPlane*> floors;
  // Height alone picks out the floor planes, as the floor lies at y = 0. They keep the order of
  // the list, which the test takes as oldest first when it names the older and the younger below.
  for (const IArDetectedPlane* p : planes)
    if (std::abs(p->CenterPose().position.y) < 1e-3f) floors.push_back(p);
  ASSERT_EQ(floors.size(), 2u);
  // From higher up and further back both patches come into view at once, and three frames give the
  // planes time to grow into each other.
  planes = View(LookFrom({0.0f, 2.2f, -1.2f}, {0.0f, 0.0f, 0.8f}), 3);
  const IArDetectedPlane* older = floors[0];
  const IArDetectedPlane* younger = floors[1];
  EXPECT_EQ(older->SubsumedBy(), nullptr);
  EXPECT_EQ(younger->SubsumedBy(), older);
  EXPECT_EQ(younger->GetTrackingState(), TrackingState::Stopped);
  // The two views aimed at x = -1.6 and x = 1.6, which is 3.2 apart, so a width above 3 cannot
  // come from one patch alone.
  EXPECT_GT(older->ExtentX(), 3.0f) << "the survivor spans both";
}

TEST_F(Planes, TrackingStatesFollowTheSession) {
  auto planes = View(kFloorNear);
  ASSERT_FALSE(planes.empty());
  runtime->SetTrackingLost(true);
  // No update runs between losing tracking and this check, so the plane's state has to follow the
  // session at once. The same holds on the way back.
  EXPECT_EQ(planes[0]->GetTrackingState(), TrackingState::Paused);
  ArHit hit;
  EXPECT_FALSE(runtime->Raycast({270, 585}, TrackableHitFlags::Default, hit));
  runtime->SetTrackingLost(false);
  EXPECT_EQ(planes[0]->GetTrackingState(), TrackingState::Tracking);
}

TEST_F(Planes, HitTestsLandOnTheTrueSurfaces) {
  View(kFloorNear);
  const VimbraFrame& frame = runtime->CurrentFrame();
  const Vec2i centre = frame.ScreenSize() / 2;
  ArHit hit;
  ASSERT_TRUE(runtime->Raycast(Vec2(centre), TrackableHitFlags::PlaneWithinPolygon, hit));
  ASSERT_NE(hit.Plane(), nullptr);
  EXPECT_EQ(hit.flags, TrackableHitFlags::PlaneWithinPolygon);
  // The reference is the world's own geometry behind that pixel, not the sensor's depth, so the
  // check covers plane fitting and ray casting together.
  const SurfaceSample truth = frame.TrueSurfaceAtScreenPixel(centre.x, centre.y);
  EXPECT_LT(glm::distance(hit.pose.position, truth.point), 0.01f);
  EXPECT_NEAR(hit.distance, truth.distance, 0.01f);
  // The camera is on the plane's front side.
  EXPECT_GT(glm::dot(frame.CameraPose().position - hit.pose.position, hit.pose.Up()), 0.0f);

  // Feature points: on the ball, with its surface normal; none on the dark television.
  runtime->SetCameraPose(LookFrom({0.05f, 1.2f, 1.6f}, {0.05f, 0.865f, 2.1f}));
  runtime->Update(0.1);
  const VimbraFrame& near = runtime->CurrentFrame();
  const Vec2i middle = near.ScreenSize() / 2;
  const SurfaceSample ball = near.TrueSurfaceAtScreenPixel(middle.x, middle.y);
  // Makes sure the middle pixel really shows the ball; otherwise the comparison below would be
  // made against some other surface.
  ASSERT_EQ(runtime->GetWorld().surfaces[std::size_t(ball.surface)].name, "ball");
  ASSERT_TRUE(
      runtime->Raycast(Vec2(middle), TrackableHitFlags::FeaturePointWithSurfaceNormal, hit));
  // The flag asks for feature points alone, so the hit must not carry a plane even if one lies
  // behind the ball.
  EXPECT_EQ(hit.Plane(), nullptr);
  EXPECT_LT(glm::distance(hit.pose.position, ball.point), 1e-3f);
  EXPECT_LT(glm::distance(hit.pose.Up(), ball.normal), 1e-3f);

  runtime->SetCameraPose(LookFrom({-0.6f, 1.35f, 4.3f}, {-0.6f, 1.35f, 5.46f}));
  runtime->Update(0.1);
  // The same pixel still serves, since the screen size has not changed. Default flags are used so
  // that neither a plane nor a feature point may answer.
  EXPECT_FALSE(runtime->Raycast(Vec2(middle), TrackableHitFlags::Default, hit));
}

TEST_F(Planes, AnchorsAttachToTrackables) {
  View(kFloorNear);
  const Vec2i centre = runtime->Frame().ScreenSize() / 2;
  ArHit hit;
  ASSERT_TRUE(runtime->Raycast(Vec2(centre), TrackableHitFlags::Default, hit));
  const IArAnchor* anchor = runtime->CreateAnchor(*hit.trackable, hit.pose);
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->Trackable(), hit.trackable);
  EXPECT_EQ(anchor->GetPose(), hit.pose);
  EXPECT_EQ(anchor->GetTrackingState(), TrackingState::Tracking);
  std::vector<const IArAnchor*> anchors;
  hit.trackable->GetAllAnchors(anchors);
  // Comparing whole lists also shows that the trackable holds no other anchor.
  EXPECT_EQ(anchors, std::vector<const IArAnchor*>{anchor});

  // Not on something that is not this session's.
  const VimbraPlane stranger(nullptr, 0);
  EXPECT_EQ(runtime->CreateAnchor(stranger, hit.pose), nullptr);
}

}  // namespace
}  // namespace kelvaron::vimbra
