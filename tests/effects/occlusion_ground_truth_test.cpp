// The occlusion effect rendered against the simulated room: virtual pixels truly behind real
// surfaces give way to the camera image, virtual pixels in front stay, judged by the world's
// ground truth. Also the sizes of the occlusion map chain on the GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/background/background_texture_provider.hpp"
#include "depth/binding/depth_texture_controller.hpp"
#include "effects/ar_test_scene.hpp"
#include "effects/occlusion_image_effect.hpp"
#include "effects/occlusion_image_effect_factory.hpp"
#include "engine/rendering/render_texture.hpp"

namespace kelvaron::testing {
namespace {

struct Tally {
  int behind = 0, behindHidden = 0;  // virtual pixels truly behind by more than offset+transition
  int front = 0, frontShown = 0;     // virtual pixels truly in front of the real surface
};

class OcclusionGroundTruthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }

  // Builds the occlusion demo's machinery in `scene`.
  static OcclusionImageEffect& AddOcclusion(ArTestScene& scene, bool blur = true) {
    scene.engine.CreateObject("Background texture")->AddComponent<BackgroundTextureProvider>();
    scene.engine.CreateObject("Depth")->AddComponent<DepthTextureController>();
    SceneObject* object = scene.engine.CreateObject("Occlusion");
    object->SetActive(false);
    auto* factory = object->AddComponent<OcclusionImageEffectFactory>();
    factory->OcclusionShader = Shader::Find("shaders/occlusion.glsl");
    if (blur) factory->BlurShader = Shader::Find("shaders/blur.glsl");
    object->SetActive(true);
    return *factory->Effect();
  }

  // Virtual objects around the table, some under or behind it, one sunk into the floor, some in
  // the open.
  static std::vector<MeshRenderer*> AddVirtualObjects(ArTestScene& scene) {
    const Color colour(0.1f, 0.2f, 1.0f, 1.0f);
    return {
        scene.AddPrimitive("Cube", {0.3f, 0.5f, 3.0f}, {0.6f, 1.0f, 0.3f}, colour),
        scene.AddPrimitive("Sphere", {0.3f, 0.25f, 2.3f}, Vec3(0.5f), colour),
        scene.AddPrimitive("Cube", {-0.55f, 0.0f, 1.4f}, Vec3(0.45f), colour,
                           math::LookRotation(Vec3(1, 0, 1))),
        scene.AddPrimitive("Cube", {-0.45f, 1.15f, 1.2f}, Vec3(0.25f), colour),
        scene.AddPrimitive("Sphere", {0.75f, 1.2f, 1.6f}, Vec3(0.3f), colour),
        scene.AddPrimitive("Cube", {-0.9f, 0.15f, 0.75f}, Vec3(0.3f), colour),
    };
  }

  // Judges every virtual pixel of `withEffect` against the same frame rendered without the
  // effect and without the virtual objects.
  static Tally Judge(ArTestScene& scene, OcclusionImageEffect& effect,
                     const std::vector<MeshRenderer*>& objects) {
    const Image8 occluded = scene.Render(3);
    // Window depth of the virtual scene, GL rows (bottom first), as the effect saw it.
    auto* depthTexture = scene.Device().Globals().GetTexture(PropertyToId("_CameraDepthTexture"));
    EXPECT_NE(depthTexture, nullptr);
    if (!depthTexture) return {};
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(scene.Device().ReadTexture(*depthTexture, bytes));
    std::vector<float> windowDepth(bytes.size() / 4);
    std::memcpy(windowDepth.data(), bytes.data(), windowDepth.size() * 4);

    effect.SetEnabled(false);
    const Image8 plain = scene.Render();
    for (auto* r : objects) r->SetEnabled(false);
    const Image8 camera = scene.Render();
    for (auto* r : objects) r->SetEnabled(true);
    effect.SetEnabled(true);

    const int w = occluded.width, h = occluded.height;
    EXPECT_EQ(static_cast<int>(windowDepth.size()), w * h);
    const Mat4 inverseProjection = math::Inverse(scene.camera->ProjectionMatrix());
    const auto& frame = scene.runtime->CurrentFrame();
    const float limit = effect.OcclusionOffset + effect.TransitionSize;
    Tally tally;
    for (int row = 0; row < h; ++row) {
      const int y = h - 1 - row;  // screen pixels count from the bottom
      for (int x = 0; x < w; ++x) {
        const float d = windowDepth[static_cast<std::size_t>(y * w + x)];
        if (d >= 1.0f) continue;
        // How far the final pixel moved from the virtual colour towards the camera image.
        float along = 0, span = 0;
        for (int c = 0; c < 3; ++c) {
          const float v = plain.At(x, row, c), r = camera.At(x, row, c), f = occluded.At(x, row, c);
          along += (f - v) * (r - v);
          span += (r - v) * (r - v);
        }
        if (span < 40.0f * 40.0f) continue;  // camera and virtual colour too alike to judge
        const bool hidden = along / span > 0.5f;
        const Vec2 ndc((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1);
        const Vec4 view = inverseProjection * Vec4(ndc, d * 2 - 1, 1);
        const float virtualDepth = view.z / view.w;
        const vimbra::SurfaceSample real = frame.TrueSurfaceAtScreenPixel(x, y);
        if (!real.hit || real.depth > effect.MaximumOcclusionDistance) continue;
        if (virtualDepth - real.depth > limit) {
          ++tally.behind;
          tally.behindHidden += hidden;
        } else if (virtualDepth < real.depth) {
          ++tally.front;
          tally.frontShown += !hidden;
        }
      }
    }
    return tally;
  }
};

TEST_F(OcclusionGroundTruthTest, VirtualPixelsBehindRealSurfacesAreHiddenAndOthersShown) {
  struct View {
    ScreenOrientation orientation;
    Vec2i screen;
    Vec3 position, lookAt;
  };
  for (const View& view : {
           View{ScreenOrientation::Portrait, {540, 1170}, {0.0f, 1.45f, -0.9f}, {0.2f, 0.7f, 2.5f}},
           View{ScreenOrientation::Portrait, {540, 1170}, {-0.9f, 1.3f, 0.2f}, {0.4f, 0.4f, 2.4f}},
           View{ScreenOrientation::LandscapeLeft,
                {1170, 540},
                {1.2f, 1.4f, 0.0f},
                {-0.2f, 0.4f, 2.4f}},
       }) {
    SCOPED_TRACE(::testing::Message() << ToString(view.orientation) << " from " << view.position.x
                                      << ", " << view.position.y << ", " << view.position.z);
    ArTestScene scene(view.screen, view.orientation);
    ASSERT_TRUE(scene.runtime) << scene.error;
    OcclusionImageEffect& effect = AddOcclusion(scene);
    const auto objects = AddVirtualObjects(scene);
    scene.runtime->SetCameraPose({view.position, math::LookRotation(view.lookAt - view.position)});
    scene.runtime->Update(1.0 / 30.0);
    LogCapture log;
    const Tally t = Judge(scene, effect, objects);
    EXPECT_EQ(log.Count(LogLevel::Error), 0)
        << (log.Entries().empty() ? "" : log.Entries()[0].message);
    ASSERT_GT(t.behind, 2000) << "the view must put virtual objects behind real ones";
    ASSERT_GT(t.front, 2000);
    EXPECT_GE(t.behindHidden, 0.97 * t.behind) << "of " << t.behind << " pixels behind";
    EXPECT_GE(t.frontShown, 0.99 * t.front) << "of " << t.front << " pixels in front";
  }
}

TEST_F(OcclusionGroundTruthTest, BlurredMapIsTheCameraSizeOverTheDownsample) {
  ArTestScene scene({1080, 2340}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  AddOcclusion(scene);
  scene.Render();
  auto& globals = scene.Device().Globals();
  Texture* blurred = globals.GetTexture(PropertyToId("_OcclusionMapBlurred"));
  ASSERT_NE(blurred, nullptr);
  EXPECT_EQ(blurred->Width(), 540);
  EXPECT_EQ(blurred->Height(), 1170);
  EXPECT_FLOAT_EQ(globals.GetFloat(PropertyToId("_BlurSize")).value_or(0), 10.0f);
}

TEST_F(OcclusionGroundTruthTest, WithoutBlurTheFullSizeMapIsPublished) {
  ArTestScene scene({270, 585}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  AddOcclusion(scene, false);
  scene.Render();
  Texture* map = scene.Device().Globals().GetTexture(PropertyToId("_OcclusionMapBlurred"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Width(), 270);
  EXPECT_EQ(map->Height(), 585);
}

}  // namespace
}  // namespace kelvaron::testing
