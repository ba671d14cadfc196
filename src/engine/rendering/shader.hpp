#pragma once
// Shaders: GLSL asset files (see shader_source.hpp) found by name through an index, so that any
// name is legal: a file under shaders/ that declares "#shader Name/Of Shader" in its first lines,
// and the entries of "shaders/index.json" ({"Name/Of Shader": "file.glsl", ...}). A shader
// whose file does not parse still exists: it has the error and no passes, and renderers draw it
// with the fallback.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/object.hpp"
#include "engine/rendering/shader_source.hpp"
#include "engine/rendering/gpu_resource.hpp"

namespace kelvaron {

class Assets;

class Shader : public Object {
 public:
  // By name through the index, or by asset path (".glsl"). Null when neither finds a file.
  static std::shared_ptr<Shader> Find(Assets& assets, const std::string& name,
                                      std::string* error = nullptr);
  // Through the current engine's assets; logs an error when nothing is found.
  static std::shared_ptr<Shader> Find(const std::string& name);
  // From text, for tests and generated shaders; includes resolve under the asset root.
  static std::shared_ptr<Shader> FromSource(const std::string& name, const std::string& text,
                                            Assets* assets = nullptr);

  const ShaderSource& Source() const { return _source; }
  // Empty when the file parsed; otherwise why not (file and line).
  const std::string& Error() const { return _error; }
  bool IsValid() const { return _error.empty(); }

  int RenderQueue() const { return _source.queue; }
  int PassCount() const { return static_cast<int>(_source.passes.size()); }
  // Index of the named pass, or -1.
  int FindPass(const std::string& passName) const;
  // Whether the shader's code declares a uniform of this name.
  bool HasProperty(const std::string& property) const {
    return _source.uniforms.count(property) != 0;
  }

  // Compiled programs, owned by the render device.
  std::shared_ptr<GpuResource>& Gpu() const { return _gpu; }

  // Parses text into this shader (used by the loaders).
  void Load(const std::string& fileName, const std::string& text, Assets* assets);

 private:
  ShaderSource _source;
  std::string _error;
  mutable std::shared_ptr<GpuResource> _gpu;
};

// Name -> file through the shader index; empty when the name is not listed.
std::string ShaderIndexLookup(Assets& assets, const std::string& name);
// Includes resolve next to the including file, then under the asset root's shaders/ folder.
IncludeReader ShaderIncludeReader(Assets* assets);
bool ReadShaderFile(const std::filesystem::path& path, std::string& text);

}  // namespace kelvaron
