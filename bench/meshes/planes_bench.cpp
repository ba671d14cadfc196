// What the plane, water and point-cloud components cost, each beside a plain loop over the same
// data (the bar it is measured against), in one run:
// - a new raw depth frame into the million-point ring, colour lookup included, against a loop that
//   only reprojects and writes positions and colours;
// - sending the ring's changed slots to the GPU against sending the whole ring;
// - a frame of the water grid (a hash per vertex) against reseeding a generator per vertex;
// - frames of a lit scene with and without a shadow-casting light (the shadow pass's share).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "backends/gl/gl_mesh.hpp"
#include "backends/gl/gl_renderer.hpp"
#include "backends/vimbra/background/vimbra_background_renderer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/shader.hpp"
#include "meshes/raw_point_cloud_blender.hpp"
#include "meshes/water_grid_manager.hpp"
#include "platform/ar/ar_cpu_image.hpp"

namespace kelvaron {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

struct Frame {
  int w, h;
  std::vector<std::int16_t> depth;
  std::vector<std::uint8_t> confidence;
  std::vector<std::uint8_t> yuv;
  explicit Frame(int width, int height) : w(width), h(height) {
    std::mt19937 rng(7);
    depth.resize(std::size_t(w) * h);
    confidence.resize(depth.size());
    for (std::size_t i = 0; i < depth.size(); ++i) {
      depth[i] = std::int16_t(rng() % 8 == 0 ? 0 : 500 + rng() % 4000);  // an eighth are holes
      confidence[i] = std::uint8_t(rng() % 256);
    }
    yuv.assign(640 * 480 * 3 / 2, 128);
  }
  RawPointCloudBlender::DepthFrame View() const {
    RawPointCloudBlender::DepthFrame f;
    f.depth = depth.data();
    f.confidence = confidence.data();
    f.width = w;
    f.height = h;
    f.focalLength = Vec2(w * 0.78f);
    f.principalPoint = Vec2(w * 0.5f, h * 0.5f);
    f.depthToWorld = math::Trs(Vec3(0.1f, 1.4f, -0.5f), math::LookRotation(Vec3(0.1f, -0.4f, 1)));
    return f;
  }
  ArCpuImage Camera() const {
    const std::uint8_t* y = yuv.data();
    const std::uint8_t* u = y + 640 * 480;
    return ArCpuImage(ArImageKind::CameraYuv, 640, 480, 0,
                      {{y, 640 * 480, 640, 1}, {u, 320 * 240, 320, 1}, {u + 320 * 240, 320 * 240, 320, 1}},
                      std::make_shared<int>(0));
  }
};

// The component's update, without the mesh (the upload is measured below).
void BM_RawCloudFrameIntoRing(benchmark::State& state) {
  Frame frame(int(state.range(0)), int(state.range(1)));
  Engine engine;
  engine.CreateScene("Bench");
  auto* blender = engine.CreateObject("Cloud")->AddComponent<RawPointCloudBlender>();
  blender->OnImageAvailable(frame.Camera());
  const auto view = frame.View();
  for (auto _ : state) {
    blender->AddDepthFrame(view);
    benchmark::DoNotOptimize(blender->VerticesIndex());
  }
  state.counters["pixels"] = double(frame.w * frame.h);
}
BENCHMARK(BM_RawCloudFrameIntoRing)->Args({160, 120})->Args({640, 480})->Unit(benchmark::kMicrosecond);

// The bar: reproject each pixel with depth and confidence into a ring of positions and colours.
void BM_RawCloudPlainLoop(benchmark::State& state) {
  Frame frame(int(state.range(0)), int(state.range(1)));
  const auto f = frame.View();
  std::vector<Vec3> points(1000000);
  std::vector<std::uint32_t> colours(1000000);
  int slot = 0;
  for (auto _ : state) {
    for (int i = 0; i < f.height; ++i)
      for (int j = 0; j < f.width; ++j) {
        const std::size_t p = std::size_t(j + i * f.width);
        const float z = f.depth[p] * 0.001f;
        if (z <= 0 || f.confidence[p] == 0) continue;
        const Vec3 local((j - f.principalPoint.x) * z / f.focalLength.x,
                         -(i - f.principalPoint.y) * z / f.focalLength.y, z);
        if (slot == 1000000) slot = 0;
        points[std::size_t(slot)] = Vec3(f.depthToWorld * Vec4(local, 1.0f));
        colours[std::size_t(slot++)] = 0xFF808080u | (std::uint32_t(f.confidence[p]) << 24);
      }
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(BM_RawCloudPlainLoop)->Args({160, 120})->Args({640, 480})->Unit(benchmark::kMicrosecond);

// One frame's new points to the GPU: the changed slots (19,200 of a 160 x 120 frame), or, as a
// mesh without range updates would, the whole ring of a million.
void BM_RingUpload(benchmark::State& state) {
  Engine engine;
  auto renderer = std::move(GlRenderer::Create(engine, {})).Value();
  const bool partial = state.range(0) != 0;
  Mesh mesh;
  mesh.MarkDynamic();
  mesh.SetIndexFormat(IndexFormat::UInt32);
  std::vector<Vec3> vertices(1000000, Vec3(0.0f));
  std::vector<Color> colours(vertices.size(), Color::White());
  mesh.SetVertices(vertices);
  mesh.SetColors(colours);
  std::vector<std::uint32_t> indices(vertices.size());
  for (std::uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
  mesh.SetIndices(indices, MeshTopology::Points, 0, false);
  GlMesh& gl = GlMesh::Sync(mesh);
  int first = 0;
  double bytes = 0;
  for (auto _ : state) {
    if (partial) {
      mesh.UpdateVertices(first, vertices.data() + first, colours.data() + first, 19200);
      first = (first + 19200) % (1000000 - 19200);
    } else {
      mesh.SetVertices(vertices);
    }
    GlMesh::Sync(mesh);
    bytes += double(gl.LastUploadBytes());
    glFinish();
  }
  state.counters["MB/frame"] = bytes / double(state.iterations()) / 1e6;
}
BENCHMARK(BM_RingUpload)->ArgNames({"partial"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_WaterFrame(benchmark::State& state) {
  Engine engine;
  engine.CreateScene("Bench");
  SceneObject* o = engine.CreateObject("Water");
  o->AddComponent<MeshFilter>();
  auto* water = o->AddComponent<WaterGridManager>();
  engine.Step(kFrame);
  for (auto _ : state) water->UpdateWater();
  state.counters["vertices"] = 251.0 * 251.0;
}
BENCHMARK(BM_WaterFrame)->Unit(benchmark::kMicrosecond);

// The bar the hash replaces: a generator reseeded with k + 123 for every vertex, every frame.
void BM_WaterReseededGenerator(benchmark::State& state) {
  std::vector<Vec3> vertices(251 * 251);
  float t = 1.0f;
  for (auto _ : state) {
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      std::mt19937 rng(static_cast<std::uint32_t>(k + 123));
      std::uniform_real_distribution<float> speed(0.0001f, 0.00025f), amplitude(0.0001f, 0.025f);
      const float s = speed(rng), a = amplitude(rng);
      vertices[k].y = 0.0125f + a * std::sin(s * t * float(k));
    }
    t += kFrame;
    benchmark::DoNotOptimize(vertices.data());
  }
}
BENCHMARK(BM_WaterReseededGenerator)->Unit(benchmark::kMicrosecond);

// Frames of lit virtual objects over the room with the sun casting soft shadows or none.
void BM_LitFrame(benchmark::State& state) {
  Engine engine;
  vimbra::VimbraRuntimeOptions options;
  options.screenSize = {540, 1170};
  auto runtime = std::move(vimbra::VimbraRuntime::Create("room", options)).Value();
  engine.Provide<IArSession>(runtime.get());
  engine.GetInput().SetScreenSize(540, 1170);
  engine.CreateScene("Bench");
  auto renderer = std::move(GlRenderer::Create(engine, {})).Value();
  SceneObject* cameraObject = engine.CreateObject("AR Camera");
  cameraObject->SetTag("MainCamera");
  auto* camera = cameraObject->AddComponent<Camera>();
  cameraObject->AddComponent<VimbraBackgroundRenderer>();
  const Pose pose = runtime->Frame().CameraPose();
  camera->GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
  camera->SetProjectionMatrix(runtime->Frame().ProjectionMatrix(0.05f, 30));
  SceneObject* sun = engine.CreateObject("Sun");
  sun->GetTransform().SetEulerAngles({55, -30, 0});
  sun->AddComponent<Light>()->Shadows = state.range(0) ? LightShadows::Soft : LightShadows::None;
  auto material = std::make_shared<Material>(Shader::Find("Kelvaron/Lit"));
  for (int i = 0; i < 8; ++i) {
    SceneObject* o = engine.CreateObject("Box");
    o->GetTransform().SetPosition({-0.8f + 0.25f * i, 0.1f, 1.5f + 0.1f * i});
    o->GetTransform().SetLocalScale(Vec3(0.2f));
    o->AddComponent<MeshFilter>()->Primitive = i % 2 ? "Sphere" : "Cube";
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  }
  for (int i = 0; i < 3; ++i) engine.Step(kFrame);
  Texture2D pixel(1, 1, TextureFormat::RGBA8, false);
  for (auto _ : state) {
    engine.Step(kFrame);
    renderer->Device().ReadPixels(pixel, {0, 0, 1, 1}, 0, 0);
  }
  engine.Shutdown();
}
BENCHMARK(BM_LitFrame)->ArgNames({"shadows"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvaron
