#pragma once
// Shader asset files: GLSL with a few directives that split a file into passes (or compute kernels)
// and give each pass its render state.
//
//   #shader Hidden/Some Effect.   the name that finds the file (anything up to the line's end)
//   #queue Transparent            render queue of the shader (default Geometry)
//   #keywords FOG_ON SOFT_EDGE    keywords that select variants (compiled as #defines on demand)
//   #include "common.glsl"        text of another file (relative to the file, then shaders/)
//   ...                           code before the first section is shared by every stage
//   #pass Main                    starts a pass; passes are numbered in file order
//   #state blend=alpha zwrite=off ztest=lequal cull=off colormask=rgba
//   #vertex                       vertex stage (optional: a standard one is used when absent)
//   #fragment                     fragment stage
//
// Compute files start with "#compute" and hold kernels instead of passes:
//   #kernel VertexFromDepth       one kernel; its code declares layout(local_size_x = ...) in
//
// Sections carry #line directives so that compiler messages point into the right file; the file
// list in `files` numbers the sources as those directives do.
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/rendering/render_state.hpp"

namespace kelvaron {

struct ShaderPassSource {
  std::string name;
  RenderState state;
  std::string vertex;    // empty: the standard vertex stage
  std::string fragment;
};

struct ComputeKernelSource {
  std::string name;
  std::string code;
  std::array<int, 3> threadGroupSize{1, 1, 1};
};

struct ShaderSource {
  bool compute = false;
  int queue = 2000;
  std::string common;  // shared code, placed before every stage's own code
  std::vector<std::string> keywords;
  std::vector<ShaderPassSource> passes;
  std::vector<ComputeKernelSource> kernels;
  std::vector<std::string> files;  // source-string numbers of the #line directives
  std::set<std::string> uniforms;  // names declared with "uniform" anywhere
};

// Reads the text of an included file; false when it does not exist.
using IncludeReader = std::function<bool(const std::string& includingFile,
                                         const std::string& name, std::string& resolvedName,
                                         std::string& text)>;

// Parses `text` (named `fileName` in messages). False with `error` naming file and line.
bool ParseShaderSource(const std::string& fileName, const std::string& text,
                       const IncludeReader& readInclude, ShaderSource& out, std::string& error);

}  // namespace kelvaron
