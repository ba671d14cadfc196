// Compute kernels by name over textures and buffers, with synchronous read-back.
#include <cmath>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "engine/assets.hpp"
#include "engine/rendering/compute_shader.hpp"
#include "engine/rendering/gpu_buffer.hpp"
#include "gl_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Depth pixels to world-space points, one thread per pixel, as a depth mesh kernel does.
constexpr const char* kKernels = R"(
#compute
#include "kelvaron.glsl"
uniform sampler2D depthTex;
uniform int Width;
uniform int Height;
uniform vec4 Intrinsics;  // focal x, focal y, principal x, principal y
uniform mat4 ModelTransform;
layout(std430) buffer vertexBuffer { float vertices[]; };

#kernel Clear
layout(local_size_x = 64) in;
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i < uint(Width * Height * 3)) vertices[i] = -1.0;
}

#kernel VertexFromDepth
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= Width || p.y >= Height) return;
  float z = KvDecodeDepthMillimetres(texelFetch(depthTex, p, 0).rgb) * 0.001;
  vec3 camera = vec3((float(p.x) - Intrinsics.z) * z / Intrinsics.x,
                     (float(p.y) - Intrinsics.w) * z / Intrinsics.y, z);
  vec3 world = (ModelTransform * vec4(camera, 1.0)).xyz;
  int i = (p.y * Width + p.x) * 3;
  vertices[i] = world.x;
  vertices[i + 1] = world.y;
  vertices[i + 2] = world.z;
}
)";

class ComputeTest : public GlTest {};

// Both kernels write one shared buffer: Clear fills it with -1, then VertexFromDepth writes a
// world position for each pixel, and the result is compared with the same arithmetic done on the
// CPU. A vertex the second kernel skipped would still read (-1, -1, -1) and show up as a large
// error.
TEST_F(ComputeTest, KernelReadBackMatchesTheCpuReference) {
  const int w = 37, h = 21;  // not multiples of the group size
  auto shader = ComputeShader::FromSource("Test/DepthToVertex", kKernels, &Gl().assets);
  ASSERT_TRUE(shader->IsValid()) << shader->Error();
  const int kernel = shader->FindKernel("VertexFromDepth");
  // Kernel indices follow the order in the source: Clear is 0 and VertexFromDepth is 1. The
  // literal 0 used for Clear below depends on that order.
  ASSERT_EQ(kernel, 1);
  EXPECT_EQ(shader->GetKernelThreadGroupSizes(kernel), (std::array<int, 3>{8, 8, 1}));

  auto depth = std::make_shared<Texture2D>(w, h, TextureFormat::RGB565, false);
  std::vector<std::uint16_t> mm(static_cast<std::size_t>(w * h));
  // Depths run from 300 to 7299 mm and jump between neighbours, so a shifted or swapped texel
  // gives a clearly different position. For example i = 7 gives 7279 and i = 8 gives 1276.
  for (int i = 0; i < w * h; ++i) mm[std::size_t(i)] = static_cast<std::uint16_t>(300 + (i * 997) % 7000);
  // The size is in bytes, two per pixel. A row is 74 bytes, which is not a multiple of four, so
  // the upload must not assume padded rows.
  ASSERT_TRUE(depth->LoadRawTextureData(mm.data(), mm.size() * 2));

  const Vec4 intrinsics(30.0f, 31.0f, 18.2f, 10.4f);
  const Mat4 model = math::Trs(Vec3(0.5f, 1.5f, -2.0f), math::Euler(10, 40, 5));
  // A stride of 12 bytes is three floats, matching both the kernel's index step of 3 and the Vec3
  // elements read back below.
  auto buffer = std::make_shared<GpuBuffer>(w * h, 12);
  shader->SetTexture(kernel, "depthTex", depth);
  shader->SetBuffer(kernel, "vertexBuffer", buffer);
  // Buffers are bound per kernel, so Clear needs its own binding, while the uniforms set below are
  // given once for the whole shader.
  shader->SetBuffer(0, "vertexBuffer", buffer);
  shader->SetInt("Width", w);
  shader->SetInt("Height", h);
  shader->SetVector("Intrinsics", intrinsics);
  shader->SetMatrix("ModelTransform", model);
  // The group count rounds up: 2331 floats need 37 groups of 64, which is 2368 threads, and the
  // kernel's index check stops the surplus 37. Clear has to be dispatched first, or it would wipe
  // the vertices.
  ASSERT_TRUE(device().Dispatch(*shader, 0, (w * h * 3 + 63) / 64, 1, 1));
  // Rounding up gives 5 x 3 groups, or 40 x 24 threads for 37 x 21 pixels. Threads past the edge
  // return early; without that, x = 37 would write into the first vertex of the next row.
  ASSERT_TRUE(device().Dispatch(*shader, kernel, (w + 7) / 8, (h + 7) / 8, 1));

  std::vector<Vec3> gpu(static_cast<std::size_t>(w * h));
  ASSERT_TRUE(device().GetBufferData(*buffer, gpu));
  float worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float z = mm[std::size_t(y * w + x)] * 0.001f;
      const Vec3 camera((x - intrinsics.z) * z / intrinsics.x, (y - intrinsics.w) * z / intrinsics.y, z);
      const Vec3 expected = math::MultiplyPoint3x4(model, camera);
      worst = std::max(worst, glm::length(gpu[std::size_t(y * w + x)] - expected));
    }
  EXPECT_LT(worst, 1e-4f);
}

// The depth mesh kernel against the hub's reprojection: y negated, every second pixel, holes
// filled from their neighbours, the border extended only when asked.
TEST_F(ComputeTest, TheDepthMeshKernelReprojectsLikeTheDepthHub) {
  auto shader = ComputeShader::Find(Gl().assets, "Kelvaron/DepthProcessing");
  ASSERT_TRUE(shader && shader->IsValid()) << (shader ? shader->Error() : "missing");
  const int kernel = shader->FindKernel("VertexFromDepth");
  const int w = 160, h = 120, mw = w / 2, mh = h / 2;
  auto depth = std::make_shared<Texture2D>(w, h, TextureFormat::RGB565, false);
  // The ramp rises 10 mm per column and 1 mm per row, so each vertex has a predictable depth and
  // the value missing at the hole can be worked out from its neighbours.
  std::vector<std::uint16_t> mm(std::size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mm[std::size_t(y * w + x)] = std::uint16_t(1000 + x * 10 + y);
  mm[std::size_t(40 * w + 60)] = 0;  // a hole under mesh vertex (30, 20)
  ASSERT_TRUE(depth->LoadRawTextureData(mm.data(), mm.size() * 2));
  auto buffer = std::make_shared<GpuBuffer>(mw * mh, 12);
  const float fx = 150, fy = 152, cx = 79.5f, cy = 60.2f;
  shader->SetInt("DepthWidth", w);
  shader->SetInt("DepthHeight", h);
  shader->SetFloat("PrincipalX", cx);
  shader->SetFloat("PrincipalY", cy);
  shader->SetFloat("FocalLengthX", fx);
  shader->SetFloat("FocalLengthY", fy);
  shader->SetInt("DepthPixelSkippingX", 2);
  shader->SetInt("DepthPixelSkippingY", 2);
  shader->SetInt("MeshWidth", mw);
  shader->SetInt("MeshHeight", mh);
  shader->SetBool("ExtendEdges", false);
  shader->SetTexture(kernel, "depthTex", depth);
  shader->SetBuffer(kernel, "vertexBuffer", buffer);
  const Mat4 model = math::Trs(Vec3(0, 1.4f, 0), math::Euler(15, 0, 0));
  shader->SetMatrix("ModelTransform", model);
  // 80 x 60 vertices: 10 x 8 groups, the last row of groups half idle.
  ASSERT_TRUE(device().Dispatch(*shader, kernel, mw / 8, mh / 8 + 1, 1));
  std::vector<Vec3> v(std::size_t(mw * mh));
  ASSERT_TRUE(device().GetBufferData(*buffer, v));
  // Mesh vertex (x, y) samples depth pixel (2x, 2y), and y changes sign because image rows and
  // camera space run in opposite directions. The depth is a parameter so that the hole can be
  // tested with a value the image does not contain.
  auto expected = [&](int x, int y, float z) {
    const int px = 2 * x, py = 2 * y;
    return math::MultiplyPoint3x4(model, Vec3((px - cx) * z / fx, -((py - cy) * z / fy), z));
  };
  for (int y = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x) {
      // The image holds 0 here, so the plain formula does not apply; the filled value is checked
      // after the loop.
      if (x == 30 && y == 20) continue;
      const float z = mm[std::size_t(2 * y * w + 2 * x)] * 0.001f;
      ASSERT_LT(glm::length(v[std::size_t(y * mw + x)] - expected(x, y, z)), 1e-4f) << x << ", " << y;
    }
  // The hole takes its neighbours' mean depth (the ramp makes that the missing value).
  EXPECT_LT(glm::length(v[std::size_t(20 * mw + 30)] - expected(30, 20, 1.640f)), 2e-3f);

  // The other uniforms and the bindings carry over from the first dispatch; only the flag changes,
  // and the same buffer is overwritten.
  shader->SetBool("ExtendEdges", true);
  ASSERT_TRUE(device().Dispatch(*shader, kernel, mw / 8, mh / 8 + 1, 1));
  ASSERT_TRUE(device().GetBufferData(*buffer, v));
  // The inverse model matrix takes the corner back to camera space, where the extension is easy to
  // state: half the depth and 1.5 times the sideways offset. Here z0 is 1.0 m, so z becomes 0.5
  // and x goes from -0.53 to -0.795.
  const Vec3 corner = math::MultiplyPoint3x4(math::Inverse(model), v[0]);
  const float z0 = mm[0] * 0.001f;
  EXPECT_NEAR(corner.z, z0 * 0.5f, 1e-4f);
  EXPECT_NEAR(corner.x, (0 - cx) * z0 / fx * 1.5f, 1e-4f);
  // An interior vertex must not move when the edges are extended: (5, 5) still takes pixel (10,
  // 10), 1110 mm.
  EXPECT_LT(glm::length(v[std::size_t(5 * mw + 5)] - expected(5, 5, mm[std::size_t(10 * w + 10)] * 0.001f)), 1e-4f);
}

TEST_F(ComputeTest, BufferDataUploadsAndMissingKernelsAreReported) {
  auto shader = ComputeShader::FromSource("Test/Double", R"(
#compute
layout(std430) buffer values { float v[]; };
#kernel Double
layout(local_size_x = 4) in;
void main() { v[gl_GlobalInvocationID.x] *= 2.0; }
)");
  auto buffer = std::make_shared<GpuBuffer>(8, 4);
  buffer->SetData(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8});
  shader->SetBuffer(shader->FindKernel("Double"), "values", buffer);
  // Two groups of four threads cover the eight floats exactly. No upload call comes before this,
  // so the values given to SetData must reach the GPU by the time the kernel runs.
  ASSERT_TRUE(device().Dispatch(*shader, 0, 2, 1, 1));
  std::vector<float> out(8);
  ASSERT_TRUE(device().GetBufferData(*buffer, out));
  EXPECT_EQ(out, (std::vector<float>{2, 4, 6, 8, 10, 12, 14, 16}));

  LogCapture log;
  EXPECT_EQ(shader->FindKernel("Triple"), -1);
  // The -1 from a failed lookup may be passed straight on: the dispatch reports failure through
  // its return value.
  EXPECT_FALSE(device().Dispatch(*shader, -1, 1, 1, 1));
  EXPECT_TRUE(log.Contains("no kernel \"Triple\""));
}

TEST_F(ComputeTest, AKernelThatDoesNotCompileFailsTheDispatchWithTheCompilerLog) {
  // Capturing starts before the shader is created, so the single error expected below covers
  // creation and dispatch together.
  LogCapture log;
  auto shader = ComputeShader::FromSource("Test/Broken", R"(
#compute
#kernel Broken
layout(local_size_x = 1) in;
void main() { undefinedThing = 1.0; }
)");
  EXPECT_FALSE(device().Dispatch(*shader, 0, 1, 1, 1));
  ASSERT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("Test/Broken"));
  EXPECT_TRUE(log.Contains("undefinedThing"));
}

}  // namespace
}  // namespace kelvaron::testing
