// Cameras: the main camera, projections, screen and viewport conversions, frustum planes.
#include <gtest/gtest.h>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/render_texture.hpp"

namespace kelvaron {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _engine.CreateScene("Test");
    // A camera without a target texture takes its size from this screen: the centre is at (200,
    // 150) and the aspect is 4/3.
    _engine.GetInput().SetScreenSize(400, 300);
  }
  Camera* MakeCamera(const std::string& name, const std::string& tag) {
    SceneObject* o = _engine.CreateObject(name);
    o->SetTag(tag);
    return o->AddComponent<Camera>();
  }
  Engine _engine;
};

TEST_F(CameraTest, TheMainCameraIsTheEnabledOneTaggedMainCamera) {
  // Made before the tagged ones, so a lookup that ignored tags would find this camera first.
  Camera* other = MakeCamera("Other", "Untagged");
  Camera* first = MakeCamera("First", "MainCamera");
  Camera* second = MakeCamera("Second", "MainCamera");
  EXPECT_EQ(Camera::Main(_engine), first);
  EXPECT_EQ(Camera::Main(), first);  // through the current engine
  first->SetEnabled(false);
  EXPECT_EQ(Camera::Main(_engine), second);
  // Switches off the object, not the component as above; either takes a camera out of the choice.
  second->GetObject().SetActive(false);
  // The untagged camera is still enabled but is no fallback.
  EXPECT_EQ(Camera::Main(_engine), nullptr);
  (void)other;
}

TEST_F(CameraTest, ScreenPointsRaysAndViewportPointsAgree) {
  Camera* camera = MakeCamera("Cam", "MainCamera");
  camera->GetTransform().SetPositionAndRotation({1, 2, 3}, math::Euler(20, 30, 0));
  const Vec3 world(2.0f, 1.5f, 8.0f);
  const Vec3 screen = camera->WorldToScreenPoint(world);
  EXPECT_GT(screen.z, 0.0f);
  // The ray through that pixel passes through the point, at the point's depth.
  const Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
  // Drops a perpendicular from the point onto the ray, which needs a direction of unit length. The
  // foot coincides with the point only if the ray passes through it.
  const Vec3 closest = ray.origin + ray.direction * glm::dot(world - ray.origin, ray.direction);
  EXPECT_LT(glm::length(closest - world), 1e-3f);
  // The z of a screen point carries its depth, which is what makes the way back unique.
  EXPECT_LT(glm::length(camera->ScreenToWorldPoint(screen) - world), 1e-3f);
  // Viewport centre at depth d lies d along the view axis.
  const Vec3 centre = camera->ViewportToWorldPoint({0.5f, 0.5f, 4.0f});
  EXPECT_LT(glm::length(centre - (Vec3(1, 2, 3) + camera->GetTransform().Forward() * 4.0f)), 1e-3f);
  // Screen origin is bottom-left: a point up and to the right of the axis has larger x and y.
  const Vec3 up = camera->WorldToScreenPoint(camera->GetTransform().Position() +
                                             camera->GetTransform().Forward() * 5.0f +
                                             camera->GetTransform().Up() + camera->GetTransform().Right());
  EXPECT_GT(up.x, 200.0f);
  EXPECT_GT(up.y, 150.0f);
}

TEST_F(CameraTest, FrustumPlanesHoldWhatTheCameraSees) {
  Camera* camera = MakeCamera("Cam", "MainCamera");
  // Brings the far plane in front of the point at z = 25, which the default of 100 would still
  // hold.
  camera->FarClipPlane = 20.0f;
  const auto planes = camera->FrustumPlanes();
  // The plane normals face inwards, so a negative distance to one plane is enough to be outside.
  auto inside = [&](Vec3 p) {
    for (const Plane& plane : planes)
      if (plane.GetDistanceToPoint(p) < 0) return false;
    return true;
  };
  EXPECT_TRUE(inside({0, 0, 5}));
  EXPECT_FALSE(inside({0, 0, -5}));   // behind
  EXPECT_FALSE(inside({0, 0, 25}));   // past the far plane
  // At depth 5 the view reaches 5 * tan(30°) = 2.9 up and, times 4/3, about 3.8 sideways, far
  // short of 50.
  EXPECT_FALSE(inside({50, 0, 5}));   // off to the side
  EXPECT_TRUE(TestPlanesAABB(planes, Bounds{{0, 0, 5}, Vec3(1.0f)}));
  EXPECT_FALSE(TestPlanesAABB(planes, Bounds{{0, 0, -5}, Vec3(1.0f)}));
}

TEST_F(CameraTest, AnExplicitProjectionAndATargetTextureReplaceTheDefaults) {
  Camera* camera = MakeCamera("Cam", "MainCamera");
  EXPECT_EQ(camera->PixelWidth(), 400);
  EXPECT_FLOAT_EQ(camera->Aspect(), 400.0f / 300.0f);
  auto target = std::make_shared<RenderTexture>(90, 160, TextureFormat::RFloat, false);
  camera->SetTargetTexture(target);
  EXPECT_EQ(camera->PixelWidth(), 90);
  EXPECT_EQ(camera->PixelHeight(), 160);
  // Left and right differ, as do bottom and top, so no symmetric perspective could equal this
  // matrix by chance.
  const Mat4 ar = math::Frustum(-0.1f, 0.12f, -0.2f, 0.18f, 0.1f, 30.0f);
  camera->SetProjectionMatrix(ar);
  EXPECT_EQ(camera->ProjectionMatrix(), ar);
  camera->ResetProjectionMatrix();
  // After the reset the aspect comes from the 90 by 160 target, not from the screen.
  EXPECT_EQ(camera->ProjectionMatrix(), math::Perspective(60.0f, 90.0f / 160.0f, 0.1f, 100.0f));
  camera->Orthographic = true;
  // The size is half the height of the view, so a point 2 above the axis lies on the top edge, at
  // viewport y = 1, whatever its depth.
  camera->OrthographicSize = 2.0f;
  const Vec3 edge = camera->WorldToViewportPoint({0, 2, 5});
  EXPECT_NEAR(edge.y, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace kelvaron
