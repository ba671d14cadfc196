/*
 * Turns a UI draw list into one mesh and draws it over the device's screen target. The constructor
 * builds the shader program and an empty dynamic mesh once; Draw refills that mesh with quads
 * already converted to clip space and issues one draw per sub-mesh. Quads keep their list order
 * throughout, because with blending the later ones cover the earlier ones.
 */
#include "backends/gl/gl_ui_renderer.hpp"

#include <epoxy/gl.h>

#include <stdexcept>

#include "backends/gl/gl_mesh.hpp"
#include "backends/gl/gl_program.hpp"
#include "backends/gl/gl_render_device.hpp"
#include "backends/gl/gl_render_state.hpp"
#include "backends/gl/gl_shader_library.hpp"
#include "backends/gl/gl_texture.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/ui/ui_draw_list.hpp"

namespace kelvaron {
namespace {

// Image quads multiply by the texture; glyph quads take the atlas's coverage as alpha.
constexpr const char* kFragment = R"(
uniform sampler2D _MainTex;
uniform int _UiGlyphs;
in vec2 v_uv;
in vec4 v_color;
out vec4 kv_Out;
void main() {
  vec4 texel = texture(_MainTex, v_uv);
  kv_Out = v_color * (_UiGlyphs != 0 ? vec4(1.0, 1.0, 1.0, texel.r) : texel);
}
)";

}  // namespace

GlUiRenderer::GlUiRenderer(GlRenderDevice& device) : _device(device) {
  std::string log;
  // GLSL wants #version ahead of everything else, so the define goes between it and the shared
  // vertex stage.
  _program = GlProgram::Build({{GL_VERTEX_SHADER, std::string("#version 450 core\n#define KV_VARYING out\n") +
                                                     GlShaderLibrary::StandardVertexStage()},
                               {GL_FRAGMENT_SHADER, std::string("#version 450 core\n") + kFragment}},
                              log);
  if (!_program) throw std::runtime_error("built-in UI shader: " + log);
  _mesh = std::make_shared<Mesh>();
  _mesh->SetName("UI");
  _mesh->MarkDynamic();
  // 16-bit indices would run out at 65,536 vertices, which is 16,384 quads.
  _mesh->SetIndexFormat(IndexFormat::UInt32);
}

// Defined here, where GlProgram is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
GlUiRenderer::~GlUiRenderer() = default;

void GlUiRenderer::Draw(const UiDrawList& list) {
  if (list.quads.empty()) return;
  RenderTexture& screen = _device.Screen();
  // A positive size in the list wins over the target's own, so a layout made for another
  // resolution still fills the screen.
  const float w = static_cast<float>(list.screenWidth > 0 ? list.screenWidth : screen.Width());
  const float h = static_cast<float>(list.screenHeight > 0 ? list.screenHeight : screen.Height());

  // One sub-mesh per run of quads with the same texture and kind.
  struct Run {
    std::shared_ptr<Texture> texture;
    bool glyphs;
  };
  std::vector<Run> runs;
  std::vector<std::vector<std::uint32_t>> indices;
  std::vector<Vec3> vertices;
  std::vector<Vec2> uvs;
  std::vector<Color> colors;
  for (const UiQuad& q : list.quads) {
    const bool glyphs = q.kind == QuadKind::Glyph;
    // Only the last run is compared, so textures A, A, B, A give three runs; merging the final A
    // into the first run would draw it beneath B.
    if (runs.empty() || runs.back().texture != q.texture || runs.back().glyphs != glyphs) {
      runs.push_back({q.texture, glyphs});
      indices.emplace_back();
    }
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i) {
      const Vec2 p = q.corners[std::size_t(i)];
      // Pixels become clip coordinates from -1 to 1: in a width of 800, x = 200 gives 200 / 800 *
      // 2 - 1 = -0.5.
      vertices.emplace_back(p.x / w * 2.0f - 1.0f, p.y / h * 2.0f - 1.0f, 0.0f);
      uvs.push_back(q.uvs[std::size_t(i)]);
      colors.push_back(q.color);
    }
    // Two triangles per quad. Indices count from the start of the vertex array shared by all runs:
    // the second quad has base 4 and adds 4, 5, 6 and 4, 6, 7.
    indices.back().insert(indices.back().end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  _mesh->Clear();
  _mesh->SetVertices(std::move(vertices));
  _mesh->SetUVs(std::move(uvs));
  _mesh->SetColors(std::move(colors));
  _mesh->SetSubMeshCount(static_cast<int>(runs.size()));
  for (std::size_t i = 0; i < runs.size(); ++i)
    _mesh->SetIndices(std::move(indices[i]), MeshTopology::Triangles, static_cast<int>(i), false);

  _device.BindTarget(&screen);
  RenderState state;
  state.blend = true;
  state.srcFactor = BlendFactor::SrcAlpha;
  state.dstFactor = BlendFactor::OneMinusSrcAlpha;
  ApplyGlRenderState(state, true);
  GlMesh& gl = GlMesh::Sync(*_mesh);
  PropertySheet sheet;
  sheet.SetMatrix(PropertyToId("kv_ObjectToWorld"), Mat4(1.0f));
  sheet.SetMatrix(PropertyToId("kv_MatrixVP"), Mat4(1.0f));
  const int mainTex = PropertyToId("_MainTex"), glyphs = PropertyToId("_UiGlyphs");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    sheet.SetTexture(mainTex, runs[i].texture);
    sheet.SetInt(glyphs, runs[i].glyphs ? 1 : 0);
    _program->Apply({&sheet}, _device.WhiteTexture());
    gl.Draw(static_cast<int>(i));
  }
}

}  // namespace kelvaron
