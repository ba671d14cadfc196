#pragma once
// Compiled programs for shader passes and compute kernels, one variant per set of enabled
// keywords, compiled when first drawn. A pass that fails to compile or link logs an error naming
// the shader, the pass and the compiler's messages once, and draws with the magenta fallback.
//
// Every stage is compiled as:
//   #version 450 core
//   #define KV_VERTEX 1 (or KV_FRAGMENT / KV_COMPUTE), #define KV_VARYING out (in / -)
//   #define <KEYWORD> 1 for each enabled keyword
//   <the file's shared code> <the stage's code>
// Renderer keywords (SetRendererKeyword) are defined in every pass besides its material's: the
// renderer's own state that shaders compile out (KV_NO_SHADOWS while no light casts a shadow,
// since the software rasteriser runs both sides of a branch).
// Passes without a vertex stage get the standard one: it reads the vertex attributes kv_Position,
// kv_Normal, kv_UV, kv_Color (locations 0 to 3) and writes v_uv, v_color, v_worldPos,
// v_worldNormal and v_clipPos for the fragment stage.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "backends/gl/gl_program.hpp"

namespace kelvaron {

class ComputeShader;
class Shader;
struct ShaderSource;

class GlShaderLibrary {
 public:
  GlShaderLibrary();
  ~GlShaderLibrary();

  // Never null: the fallback stands in for passes that do not build.
  const GlProgram& Pass(const Shader& shader, int pass, const std::set<std::string>& keywords);
  // Null when the kernel does not build (the error is logged once).
  const GlProgram* Kernel(const ComputeShader& shader, int kernel);

  const GlProgram& Fallback() const { return *_fallback; }
  // Copies "_MainTex" through its UVs.
  const GlProgram& Copy() const { return *_copy; }

  // Defines `keyword` in every pass from now on (or no longer).
  void SetRendererKeyword(const std::string& keyword, bool enabled);

  // How many variants failed to build (for tests and reports).
  int FailureCount() const { return _failures; }

  static const char* StandardVertexStage();

 private:
  std::unique_ptr<GlProgram> BuildPass(const std::string& shaderName, const ShaderSource& source,
                                       int pass, const std::set<std::string>& keywords);

  std::unique_ptr<GlProgram> _fallback, _copy;
  std::set<std::string> _rendererKeywords;
  int _failures = 0;
};

}  // namespace kelvaron
