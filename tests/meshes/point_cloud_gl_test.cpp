// The point clouds: colour conversion, the camera rows the depth image covers, the ring buffer, the
// camera-image copy with padded rows, partial uploads, and clouds against the room's surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "backends/gl/gl_mesh.hpp"
#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "effects/ar_test_scene.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/ui/slider.hpp"
#include "meshes/point_cloud_generator.hpp"
#include "meshes/raw_point_cloud_blender.hpp"
#include "support/engine_fixture.hpp"
#include "support/rendered_judge_check.hpp"

namespace kelvaron::testing {
namespace {

using Blender = RawPointCloudBlender;

TEST(PointCloudColour, Bt601YuvAsTheBlenderConvertsIt) {
  struct Case {
    std::uint8_t y, u, v, r, g, b;
  };
  for (const Case& c : {Case{255, 128, 128, 255, 254, 255}, Case{128, 128, 128, 128, 127, 128},
                        Case{0, 128, 128, 0, 0, 0}, Case{76, 85, 255, 254, 0, 0}}) {
    std::uint8_t rgb[3];
    Blender::ConvertYuvToRgb(c.y, c.u, c.v, rgb);
    EXPECT_EQ(rgb[0], c.r) << int(c.y) << " " << int(c.u) << " " << int(c.v);
    EXPECT_EQ(rgb[1], c.g);
    EXPECT_EQ(rgb[2], c.b);
  }
}

TEST(PointCloudRows, DepthRowsMapOntoTheCoveredCameraRowsWithinTheImage) {
  EXPECT_EQ(Blender::CameraRow(0, 160, 90, 640, 480), 60);
  EXPECT_EQ(Blender::CameraRow(89, 160, 90, 640, 480), 416);  // 60 + 89 * 360 / 90
  // A depth image taller (for its width) than the camera image: rows stay on the image.
  for (int i : {0, 60, 119}) {
    const int row = Blender::CameraRow(i, 160, 120, 640, 360);
    EXPECT_GE(row, 0);
    EXPECT_LT(row, 360);
  }
}

class BlenderTest : public EngineFixture {
 protected:
  Blender* MakeBlender() {
    engine.CreateScene("cloud");
    return Create("RawPointCloudBlender")->AddComponent<Blender>();
  }
};

TEST_F(BlenderTest, RingOverwritesTheOldestAndDrawsOneLessThanItHolds) {
  Blender* blender = MakeBlender();
  const std::uint8_t rgba[4] = {1, 2, 3, 4};
  for (int i = 0; i < 1000000; ++i) blender->AddPoint(Vec3(float(i), 0, 0), rgba);
  EXPECT_EQ(blender->VerticesCount(), 999999);
  blender->AddPoint(Vec3(-1, 0, 0), rgba);
  EXPECT_EQ(blender->VerticesCount(), 999999);
  EXPECT_EQ(blender->VerticesIndex(), 1);
  EXPECT_EQ(blender->Vertex(0), Vec3(-1, 0, 0));
  EXPECT_EQ(blender->Vertex(1), Vec3(1, 0, 0));
  blender->Reset();
  EXPECT_EQ(blender->VerticesCount(), 0);
  EXPECT_EQ(blender->VerticesIndex(), 0);
}

TEST_F(BlenderTest, StartWithoutASliderFails) {
  LogCapture log;
  MakeBlender();
  Frames(1);
  EXPECT_TRUE(log.Contains("ConfidenceSlider is not assigned."));
}

// A YUV image whose rows are padded to a 64-byte stride and whose chroma is interleaved (pixel
// stride 2), as phones deliver it.
ArCpuImage PaddedImage(int w, int h, std::vector<std::uint8_t>& bytes) {
  const int stride = 64 * ((w + 63) / 64), cw = (w + 1) / 2, ch = (h + 1) / 2;
  bytes.assign(std::size_t(stride) * h + std::size_t(stride) * ch + 1, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bytes[std::size_t(y * stride + x)] = std::uint8_t(x + y);
  std::uint8_t* uv = bytes.data() + std::size_t(stride) * h;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      uv[y * stride + 2 * x] = std::uint8_t(100 + x);      // U
      uv[y * stride + 2 * x + 1] = std::uint8_t(200 - y);  // V
    }
  const int yLength = stride * (h - 1) + w, uvLength = stride * (ch - 1) + 2 * (cw - 1) + 1;
  return ArCpuImage(ArImageKind::CameraYuv, w, h, 0,
                    {{bytes.data(), yLength, stride, 1}, {uv, uvLength, stride, 2},
                     {uv + 1, uvLength, stride, 2}},
                    std::make_shared<int>(0));
}

TEST_F(BlenderTest, CameraPlanesCopiedByTheirStridesAndResizedWithTheImage) {
  Blender* blender = MakeBlender();
  std::vector<std::uint8_t> bytes;
  blender->OnImageAvailable(PaddedImage(40, 30, bytes));
  std::vector<std::uint8_t> bigger;
  // A larger image later must not write past the buffers made for the first one.
  blender->OnImageAvailable(PaddedImage(100, 70, bigger));
  // Colours come from the second image, through the conversion the blender documents.
  const int w = 100, h = 70;
  std::vector<std::int16_t> depth(std::size_t(w * h), 1000);
  std::vector<std::uint8_t> confidence(depth.size(), 200);
  Blender::DepthFrame frame;
  frame.depth = depth.data();
  frame.confidence = confidence.data();
  frame.width = w;
  frame.height = h;
  blender->AddDepthFrame(frame);
  ASSERT_EQ(blender->VerticesCount(), w * h);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const int cy = Blender::CameraRow(i, w, h, w, h);
      std::uint8_t expected[3];
      Blender::ConvertYuvToRgb(std::uint8_t(j + cy), std::uint8_t(100 + j / 2),
                               std::uint8_t(200 - cy / 2), expected);
      const std::uint8_t* got = blender->ColorBytes(i * w + j);
      ASSERT_EQ(std::vector<int>(got, got + 4),
                (std::vector<int>{expected[0], expected[1], expected[2], 200}))
          << "pixel " << j << ", " << i;
    }
}

TEST(PartialUpload, OnlyTheRewrittenRangeIsSent) {
  if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  Mesh mesh;
  mesh.MarkDynamic();
  mesh.SetIndexFormat(IndexFormat::UInt32);
  mesh.SetVertices(std::vector<Vec3>(1000, Vec3(0)));
  std::vector<std::uint32_t> indices(1000);
  for (std::uint32_t i = 0; i < 1000; ++i) indices[i] = i;
  mesh.SetIndices(indices, MeshTopology::Points);
  GlMesh& gl = GlMesh::Sync(mesh);
  const Vec3 points[5] = {};
  const Color colours[5] = {};
  ASSERT_TRUE(mesh.UpdateVertices(10, points, colours, 5));
  mesh.SetDrawCount(0, 15);
  GlMesh::Sync(mesh);
  EXPECT_EQ(gl.LastUploadBytes(), 5 * (sizeof(Vec3) + sizeof(Color)));  // positions and colours
  EXPECT_EQ(mesh.DrawCount(0), 15);
  EXPECT_FALSE(mesh.UpdateVertices(998, points, colours, 5));  // past the end
}

// ---- Against the room ----

class CloudInTheRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlDevice::Get().device) GTEST_SKIP() << "no OpenGL context: " << GlDevice::Get().error;
  }
  void TearDown() override {
    vimbra::VimbraRuntime::SetCurrent(nullptr);
  }
};

// The distance from each point to the true surface along the camera's ray through it.
std::vector<float> Errors(const vimbra::VimbraRuntime& runtime, const std::vector<Vec3>& points,
                          Vec3 eye) {
  std::vector<float> errors;
  for (const Vec3& p : points) {
    const Vec3 d = glm::normalize(p - eye);
    const auto hit = runtime.Simulator().Tracer().Cast(eye, d, 20.0f);
    errors.push_back(hit.hit ? std::abs(hit.distance - glm::length(p - eye)) : 1e3f);
  }
  std::sort(errors.begin(), errors.end());
  return errors;
}

TEST_F(CloudInTheRoom, PointsLieOnTheTrueSurfaces) {
  ArTestScene scene({180, 390}, ScreenOrientation::Portrait);
  ASSERT_TRUE(scene.runtime) << scene.error;
  vimbra::VimbraRuntime::SetCurrent(scene.runtime.get());
  LogCapture log;
  // Down at open floor: no depth edges, where the sensor's smoothing leaves points in between.
  const Vec3 eye(0.6f, 1.2f, 0.3f), to(0.6f, 0.0f, 1.0f);
  scene.runtime->SetCameraPose({eye, math::LookRotation(to - eye)});
  SceneObject* sliderObject = scene.engine.CreateObject("Slider");
  auto* slider = sliderObject->AddComponent<Slider>();
  SceneObject* o = scene.engine.CreateObject("RawPointCloudBlender");
  o->SetActive(false);
  o->AddComponent<MeshFilter>();
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(
      std::make_shared<Material>(Shader::Find("Kelvaron/PointCloud")));
  auto* blender = o->AddComponent<Blender>();
  blender->ConfidenceSlider = slider;
  o->SetActive(true);
  auto* snapshot = scene.engine.CreateObject("Snapshot")->AddComponent<PointCloudGenerator>();
  // The blender paces its updates by the wall clock, so a loaded machine may need more frames
  // before the first one; the view is held still, so more frames see the same surfaces.
  for (int i = 0; i < 6 || (blender->VerticesCount() <= 1000 && i < 120); ++i) {
    scene.runtime->Update(1.0 / 10.0);
    scene.Render();
  }
  snapshot->ComputePointCloud();
  ASSERT_GT(blender->VerticesCount(), 1000);
  std::vector<Vec3> raw;
  for (int i = 0; i < blender->VerticesCount(); ++i) {
    raw.push_back(blender->Vertex(i));
    EXPECT_GT(blender->ColorBytes(i)[3], 0) << "a point without confidence";
  }
  for (const auto& [name, points] :
       {std::pair{"raw", raw}, std::pair{"snapshot", snapshot->GetMesh()->Vertices()}}) {
    SCOPED_TRACE(name);
    ASSERT_GT(points.size(), 1000u);
    const std::vector<float> errors = Errors(*scene.runtime, points, eye);
    EXPECT_LT(errors[errors.size() / 2], 0.01f);
    EXPECT_LT(errors[errors.size() * 95 / 100], 0.03f);
  }
  // Nothing from pixels without depth: no point sits at the camera.
  for (const Vec3& p : raw) ASSERT_GT(glm::length(p - eye), 0.05f);
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// The point cloud demo through its rendered judge, halfway along the room's camera path, where
// the view holds depth edges: the blender's first cloud against the true surfaces.
TEST_F(CloudInTheRoom, DemoCloudPassesItsRenderedJudge) {
  for (const char* sensor : {"ideal", "phone"}) {
    SCOPED_TRACE(sensor);
    const auto scores = ExpectRenderedJudgeHolds("point_cloud", sensor);
    EXPECT_GT(ScoreValue(scores, "rendered: cloud points"), 1000);
  }
}

}  // namespace
}  // namespace kelvaron::testing
