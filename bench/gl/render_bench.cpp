// What a frame costs on the renderer: a lit scene at phone screen size, depth texture uploads,
// reading the screen back and encoding it to video.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <filesystem>

#include "backends/gl/gl_renderer.hpp"
#include "backends/gl/video_writer.hpp"
#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/light.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/primitives.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"

namespace kelvaron {
namespace {

// An engine with a camera, a light and the given number of objects, plus the renderer that draws
// it. With 0 objects it serves the benchmarks that only need a working GL device or a screen.
struct Scene {
  Engine engine;
  std::unique_ptr<GlRenderer> renderer;
  explicit Scene(int cubes) {
    engine.CreateScene("Bench");
    engine.GetInput().SetScreenSize(540, 1170);
    auto* camera = engine.CreateObject("Main Camera")->AddComponent<Camera>();
    camera->GetObject().SetTag("MainCamera");
    camera->ClearFlags = CameraClearFlags::SolidColor;
    engine.CreateObject("Sun")->AddComponent<Light>()->GetTransform().SetRotation(math::Euler(50, 30, 0));
    auto lit = std::make_shared<Material>(Shader::Find(engine.GetAssets(), "Kelvaron/Lit"));
    for (int i = 0; i < cubes; ++i) {
      SceneObject* o = engine.CreateObject("Cube");
      // Layers of 50 objects, 5 across and 10 high, each one unit further away. For i = 57 that is
      // column 2, row 1, layer 1, so about (0, -3.2, 7).
      o->GetTransform().SetPosition({float(i % 5) - 2.0f, float(i / 5 % 10) * 0.8f - 4.0f, 6.0f + i / 50});
      o->GetTransform().SetRotation(math::Euler(float(i * 7), float(i * 13), 0));
      o->AddComponent<MeshFilter>()->SetMesh(CreatePrimitiveMesh(i % 2 ? PrimitiveType::Cube : PrimitiveType::Sphere));
      o->AddComponent<MeshRenderer>()->SetSharedMaterial(lit);
    }
    renderer = std::move(GlRenderer::Create(engine, {})).Value();
  }
  // The renderer was created on the engine, so it is released here after the shutdown but while
  // the engine member still exists.
  ~Scene() {
    engine.Shutdown();
    renderer.reset();
  }
};

void BM_FrameOfLitObjects(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.engine.Step(1.0f / 30);
    // GL may only queue the drawing. Without this wait the loop would mostly time the submission
    // of commands.
    glFinish();
  }
  state.SetLabel("540 x 1170, " + std::to_string(state.range(0)) + " objects");
}
BENCHMARK(BM_FrameOfLitObjects)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_DepthUploadAndDecode(benchmark::State& state) {
  Scene scene(0);
  GlRenderDevice& device = scene.renderer->Device();
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  // RGB565 has 16 bits per texel, so each 16-bit millimetre value fills exactly one texel, and the
  // upload size is the element count times 2.
  auto depth = std::make_shared<Texture2D>(w, h, TextureFormat::RGB565, false);
  std::vector<std::uint16_t> mm(static_cast<std::size_t>(w * h), 1500);
  auto target = std::make_shared<RenderTexture>(w, h, TextureFormat::RFloat, false);
  auto decode = std::make_shared<Material>(Shader::FromSource("Bench/Decode", R"(
#include "kelvaron.glsl"
uniform sampler2D _MainTex;
#pass P
#fragment
in vec2 v_uv;
out vec4 c;
void main() { c = vec4(KvDecodeDepthMillimetres(texture(_MainTex, v_uv).rgb)); }
)", &scene.engine.GetAssets()));
  for (auto _ : state) {
    // Changes one value so that no two successive uploads carry the same data.
    mm[0]++;
    depth->LoadRawTextureData(mm.data(), mm.size() * 2);
    device.Blit(depth.get(), target.get(), decode.get(), 0);
    glFinish();
  }
  state.SetLabel(std::to_string(w) + " x " + std::to_string(h));
}
BENCHMARK(BM_DepthUploadAndDecode)->Arg(160)->Arg(640)->Unit(benchmark::kMicrosecond);

void BM_ReadScreen(benchmark::State& state) {
  Scene scene(0);
  // Draws one frame first, so the reads below have a rendered screen to fetch.
  scene.engine.Step(1.0f / 30);
  for (auto _ : state) benchmark::DoNotOptimize(scene.renderer->Device().ReadScreen());
}
BENCHMARK(BM_ReadScreen)->Unit(benchmark::kMillisecond);

void BM_EncodeVideoFrame(benchmark::State& state) {
  const auto path = (std::filesystem::temp_directory_path() / "kelvaron_bench.mp4").string();
  auto writer = std::move(VideoWriter::Open(path, 540, 1170)).Value();
  Image8 frame(540, 1170, 4);
  int t = 0;
  for (auto _ : state) {
    // Alters about 26,000 of the 2.5 million bytes, so successive frames differ without the cost
    // of a full rewrite. As t grows by one a frame, each touched byte does too, wrapping at 256.
    // This loop is inside the measured time.
    for (std::size_t i = 0; i < frame.pixels.size(); i += 97) frame.pixels[i] = static_cast<std::uint8_t>(t + i);
    ++t;
    (void)writer->Write(frame);
  }
  (void)writer->Close();
  state.SetLabel(writer->CodecName());
  // Removed only after the writer has been closed, since closing is what finishes the file.
  std::filesystem::remove(path);
}
BENCHMARK(BM_EncodeVideoFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvaron
