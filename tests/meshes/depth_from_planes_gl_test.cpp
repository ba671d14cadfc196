// Depth rendered from a plane: every texel holds the exact distance along the depth camera's axis
// to the plane through the target, in the depth texture's 5-6-5 layout; visits do not pile up.
#include <gtest/gtest.h>

#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "effects/ar_test_scene.hpp"
#include "engine/rendering/render_texture.hpp"
#include "meshes/depth_from_planes.hpp"

namespace kelvaron::testing {
namespace {

// Without an OpenGL device SetUp skips the test before its body builds a scene.
class DepthFromPlanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
  void TearDown() override {
    // The runtime made current belongs to the test's local scene, so the pointer is cleared before
    // another test could use it, even when an ASSERT ends the body early.
    vimbra::VimbraRuntime::SetCurrent(nullptr);
  }
};

TEST_F(DepthFromPlanesTest, TexelsHoldTheRayPlaneDistances) {
  ArTestScene scene({180, 390}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  vimbra::VimbraRuntime::SetCurrent(scene.runtime.get());
  LogCapture log;
  const Vec3 eye(0.2f, 1.4f, -0.5f), to(0.3f, 0.3f, 2.0f);
  scene.runtime->SetCameraPose({eye, math::LookRotation(to - eye)});
  SceneObject* target = scene.engine.CreateObject("Target");
  target->GetTransform().SetPosition({0.3f, 0.74f, 2.2f});  // a table top's height
  SceneObject* o = scene.engine.CreateObject("Occlusion");
  auto* planes = o->AddComponent<DepthFromPlanes>();
  planes->Target = target;
  scene.Render(3);
  planes->Initialize();  // a second visit finds the first one's holder
  scene.Render();
  int holders = 0;
  for (Transform* child : scene.camera->GetTransform().Children())
    holders += child->Object().Name() == "DepthFromPlanes";
  EXPECT_EQ(holders, 1);

  ASSERT_TRUE(planes->Texture());
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(scene.Device().ReadTexture(*planes->Texture(), bytes));
  const int w = DepthFromPlanes::kTextureWidth, h = DepthFromPlanes::kTextureHeight;
  ASSERT_EQ(bytes.size(), std::size_t(w * h * 4));
  const Mat4 toWorld = DepthSource::LocalToWorldMatrix();
  const Vec2 focal = DepthSource::FocalLength(), principal = DepthSource::PrincipalPoint();
  const Vec2i dims = DepthSource::ImageDimensions();
  const Vec3 origin(toWorld * Vec4(0, 0, 0, 1));
  int hits = 0, wrong = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Dividing by w - 1 puts the last column slightly past 1; the expected ray depends on this
      // exact mapping.
      const Vec2 uv((i + 0.5f) / (w - 1), (j + 0.5f) / (h - 1));
      const Vec2 pixel = uv * Vec2(dims - 1);
      // With z fixed at 1, the t found below is the distance along the camera's axis, not the
      // length of the ray. Image rows run downwards, hence the minus on y.
      const Vec3 ray((pixel.x - principal.x) / focal.x, -(pixel.y - principal.y) / focal.y, 1);
      const Vec3 d = glm::mat3(toWorld) * ray;
      // The plane is level at the target's height. From an origin at y = 1.4, d.y = -0.5 gives t =
      // 1.32, so 1320 mm; level rays and planes behind the camera expect 0.
      const float t = std::abs(d.y) > 1e-6f ? (0.74f - origin.y) / d.y : -1;
      const float expected = t > 0 ? std::min(std::round(t * 1000), 32767.0f) : 0;
      const std::uint8_t* px = &bytes[std::size_t(j * w + i) * 4];
      // Red holds the top 5 bits, green the middle 6, blue the low 5: 1320 is 0 * 2048 + 41 * 32 +
      // 8.
      const float decoded = std::round(px[0] / 255.0f * 31) * 2048 +
                            std::round(px[1] / 255.0f * 63) * 32 + std::round(px[2] / 255.0f * 31);
      hits += expected > 0;
      // One millimetre of slack absorbs rounding differences.
      wrong += std::abs(decoded - expected) > 1;
    }
  // Keeps an empty texture from passing against expectations that are all 0.
  EXPECT_GT(hits, w * h / 2);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

}  // namespace
}  // namespace kelvaron::testing
