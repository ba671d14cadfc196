/*
 * Builds GL programs for shader passes and compute kernels the first time they are asked for, and
 * keeps them on the shader object instead of in the library. A request becomes a key made of the
 * index and, for passes, the sorted keywords; only a key not seen before leads to a build. A
 * failed build is stored as null, so it is logged and counted once and not tried again. Pass turns
 * that null into the fallback program, while Kernel hands it to the caller. Renderer keywords are
 * state of the library and enter the key of each valid pass.
 */
#include "backends/gl/gl_shader_library.hpp"

#include <stdexcept>

#include "core/log.hpp"
#include "engine/rendering/compute_shader.hpp"
#include "engine/rendering/shader.hpp"

namespace kelvaron {
namespace {

// The compiled variants of one shader, kept on the shader object. Null entries failed.
class GlShaderVariants : public GpuResource {
 public:
  // Taken when the object is made, so VariantsOf can tell whether these programs belong to the
  // context that is current now.
  GlOwner owner = GlContext::CurrentOwner();
  std::map<std::string, std::unique_ptr<GlProgram>> programs;
};

// The cast gives null for an empty slot or another kind of resource. In both cases, and when the
// owner is no longer current, the slot gets a new empty set, so variants are built again on
// demand.
GlShaderVariants& VariantsOf(std::shared_ptr<GpuResource>& slot) {
  auto* v = dynamic_cast<GlShaderVariants*>(slot.get());
  if (!v || !v->owner.IsCurrent()) {
    slot = std::make_shared<GlShaderVariants>();
    v = static_cast<GlShaderVariants*>(slot.get());
  }
  return *v;
}

// The two matrices are declared only while KV_BUILTINS is undefined, because a shader's shared
// code comes before this text and may define that macro and declare them itself.
constexpr const char* kStandardVertex = R"(
#ifndef KV_BUILTINS
uniform mat4 kv_ObjectToWorld;
uniform mat4 kv_MatrixVP;
#endif
layout(location = 0) in vec3 kv_Position;
layout(location = 1) in vec3 kv_Normal;
layout(location = 2) in vec2 kv_UV;
layout(location = 3) in vec4 kv_Color;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_worldPos;
out vec3 v_worldNormal;
out vec4 v_clipPos;
void main() {
  vec4 world = kv_ObjectToWorld * vec4(kv_Position, 1.0);
  v_uv = kv_UV;
  v_color = kv_Color;
  v_worldPos = world.xyz;
  v_worldNormal = normalize(mat3(kv_ObjectToWorld) * kv_Normal);
  v_clipPos = kv_MatrixVP * world;
  gl_Position = v_clipPos;
}
)";

// GLSL wants #version ahead of everything else, so this text must come first in each stage. With
// "KV_VERTEX", "out" and the keyword A it defines KV_VERTEX as 1, KV_VARYING as out and A as 1.
std::string Prelude(const char* stageDefine, const char* varying,
                    const std::set<std::string>& keywords) {
  std::string text = "#version 450 core\n#define ";
  text += stageDefine;
  text += " 1\n#define KV_VARYING ";
  text += varying;
  text += "\n";
  for (const std::string& k : keywords) text += "#define " + k + " 1\n";
  return text;
}

// Throws where BuildPass would log, since the fallback is itself built here and nothing could
// stand in for it.
std::unique_ptr<GlProgram> MustBuild(const char* what, const std::string& fragment) {
  std::string log;
  auto program = GlProgram::Build(
      {{GL_VERTEX_SHADER, Prelude("KV_VERTEX", "out", {}) + kStandardVertex},
       {GL_FRAGMENT_SHADER, Prelude("KV_FRAGMENT", "in", {}) + fragment}},
      log);
  if (!program) throw std::runtime_error(std::string("built-in ") + what + " shader: " + log);
  return program;
}

// The set iterates in sorted order, so the same keywords give the same key however they were
// enabled: index 1 with B and A gives "1 A B".
std::string VariantKey(int index, const std::set<std::string>& keywords) {
  std::string key = std::to_string(index);
  for (const std::string& k : keywords) key += " " + k;
  return key;
}

// Only keywords the shader declares select variants (all of them when it declares none).
std::set<std::string> Relevant(const ShaderSource& source, const std::set<std::string>& enabled) {
  if (source.keywords.empty()) return enabled;
  std::set<std::string> out;
  // An enabled keyword that is not declared is dropped, so it cannot cause a second build of the
  // same code. With A and B declared and A and C enabled, only A is left.
  for (const std::string& k : source.keywords)
    if (enabled.count(k)) out.insert(k);
  return out;
}

std::string SourcesNote(const ShaderSource& source) {
  std::string note = "(sources:";
  for (std::size_t i = 0; i < source.files.size(); ++i)
    note += " " + std::to_string(i) + " = " + source.files[i] + (i + 1 < source.files.size() ? "," : "");
  return note + ")";
}

}  // namespace

const char* GlShaderLibrary::StandardVertexStage() { return kStandardVertex; }

// Both programs are compiled at once, so a GL context must be current here, and a failure of
// either one leaves the constructor by exception.
GlShaderLibrary::GlShaderLibrary() {
  _fallback = MustBuild("fallback", "out vec4 kv_Out;\nvoid main() { kv_Out = vec4(1.0, 0.0, 1.0, 1.0); }\n");
  _copy = MustBuild("copy", R"(
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 kv_Out;
void main() { kv_Out = texture(_MainTex, v_uv); }
)");
}

GlShaderLibrary::~GlShaderLibrary() = default;

// The caller must have checked that `pass` is in range. Returns null on failure, which Pass stores
// under the variant's key.
std::unique_ptr<GlProgram> GlShaderLibrary::BuildPass(const std::string& shaderName,
                                                      const ShaderSource& source, int pass,
                                                      const std::set<std::string>& keywords) {
  const ShaderPassSource& p = source.passes[static_cast<std::size_t>(pass)];
  const std::string vertex = p.vertex.empty() ? std::string(kStandardVertex) : p.vertex;
  std::string log;
  auto program = GlProgram::Build(
      {{GL_VERTEX_SHADER, Prelude("KV_VERTEX", "out", keywords) + source.common + vertex},
       {GL_FRAGMENT_SHADER, Prelude("KV_FRAGMENT", "in", keywords) + source.common + p.fragment}},
      log);
  if (!program) {
    ++_failures;
    std::string variant;
    for (const std::string& k : keywords) variant += (variant.empty() ? "" : " ") + k;
    Log::Error("Shader \"" + shaderName + "\" pass " + std::to_string(pass) + " \"" + p.name + "\"" +
               (variant.empty() ? "" : " [" + variant + "]") +
               " failed to build; drawing it in magenta. " + log + " " + SourcesNote(source));
  }
  return program;
}

const GlProgram& GlShaderLibrary::Pass(const Shader& shader, int pass,
                                       const std::set<std::string>& keywords) {
  // A bad shader or index draws with the fallback without a log entry and without adding to the
  // failure count.
  if (!shader.IsValid() || pass < 0 || pass >= shader.PassCount()) return *_fallback;
  std::set<std::string> relevant = Relevant(shader.Source(), keywords);
  // Added after the filter, so they reach shaders that do not declare them, and before the key is
  // made, so switching one selects another variant.
  relevant.insert(_rendererKeywords.begin(), _rendererKeywords.end());
  auto& variants = VariantsOf(shader.Gpu()).programs;
  const std::string key = VariantKey(pass, relevant);
  auto it = variants.find(key);
  if (it == variants.end())
    it = variants.emplace(key, BuildPass(shader.Name(), shader.Source(), pass, relevant)).first;
  return it->second ? *it->second : *_fallback;
}

// No program is dropped here. Variants built under the earlier setting stay cached and are found
// again when the keyword is switched back.
void GlShaderLibrary::SetRendererKeyword(const std::string& keyword, bool enabled) {
  if (enabled) _rendererKeywords.insert(keyword);
  else _rendererKeywords.erase(keyword);
}

const GlProgram* GlShaderLibrary::Kernel(const ComputeShader& shader, int kernel) {
  if (!shader.IsValid() || kernel < 0 || kernel >= shader.KernelCount()) return nullptr;
  auto& variants = VariantsOf(shader.Gpu()).programs;
  // The index alone is enough, since kernels are built without keywords, the renderer's included.
  const std::string key = std::to_string(kernel);
  auto it = variants.find(key);
  if (it == variants.end()) {
    const ShaderSource& source = shader.Source();
    const ComputeKernelSource& k = source.kernels[static_cast<std::size_t>(kernel)];
    std::string log;
    auto program = GlProgram::Build(
        {{GL_COMPUTE_SHADER, Prelude("KV_COMPUTE", "", {}) + source.common + k.code}}, log);
    if (!program) {
      ++_failures;
      Log::Error("Compute shader \"" + shader.Name() + "\" kernel \"" + k.name +
                 "\" failed to build. " + log + " " + SourcesNote(source));
    }
    it = variants.emplace(key, std::move(program)).first;
  }
  return it->second.get();
}

}  // namespace kelvaron
