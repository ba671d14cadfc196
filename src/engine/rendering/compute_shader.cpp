/*
 * Turns shader text into kernels and stores the textures and buffers bound to each. The asset
 * loader and FromSource both go through Load, which parses the text and resets the bindings. A
 * kernel index addresses _source.kernels and _kernelBindings alike, so the two vectors must keep
 * the same length. A failed load leaves an error message and no kernels, which makes the index
 * checks reject every kernel.
 */
#include "engine/rendering/compute_shader.hpp"

#include "core/log.hpp"
#include "engine/assets.hpp"
#include "engine/rendering/shader.hpp"

namespace kelvaron {
namespace fs = std::filesystem;
namespace {

// The initialiser of this constant performs the registration during static initialisation. Only an
// unreadable file yields null; a shader that fails to parse is still returned, with its message in
// Error(), so callers must check IsValid() too.
const bool kComputeLoader = Assets::RegisterLoader<ComputeShader>(
    [](Assets& assets, const fs::path& path, std::string& error) -> std::shared_ptr<Object> {
      std::string text;
      if (!ReadShaderFile(path, text)) {
        error = "cannot read compute shader " + path.string();
        return nullptr;
      }
      auto shader = std::make_shared<ComputeShader>();
      shader->SetName(path.stem().string());
      shader->Load(path.string(), text, &assets);
      if (!shader->IsValid()) Log::Error("Compute shader \"" + shader->Name() + "\": " + shader->Error());
      return shader;
    });

}  // namespace

std::shared_ptr<ComputeShader> ComputeShader::Find(Assets& assets, const std::string& name,
                                                   std::string* error) {
  std::string path = ShaderIndexLookup(assets, name);
  // A name the index does not know is tried as an asset path.
  if (path.empty()) path = name;
  std::string err;
  auto shader = assets.Load<ComputeShader>(path, &err);
  // Replaces the file stem the loader gave as the name, so later log messages show the name that
  // was asked for.
  if (shader) shader->SetName(name);
  else if (error) *error = "compute shader \"" + name + "\" not found (" + err + ")";
  return shader;
}

std::shared_ptr<ComputeShader> ComputeShader::FromSource(const std::string& name,
                                                         const std::string& text, Assets* assets) {
  auto shader = std::make_shared<ComputeShader>();
  shader->SetName(name);
  shader->Load(name, text, assets);
  return shader;
}

void ComputeShader::Load(const std::string& fileName, const std::string& text, Assets* assets) {
  _error.clear();
  if (!ParseShaderSource(fileName, text, ShaderIncludeReader(assets), _source, _error)) {
    // A parse can fail after some kernels were read, so they are dropped to keep a half-read
    // shader from being dispatched.
    _source.kernels.clear();
  } else if (!_source.compute) {
    _error = fileName + ": not a compute shader (it does not start with #compute)";
    _source.kernels.clear();
  }
  // Rebuilt on every load because indices may now mean other kernels: three kernels give three
  // empty sheets. Earlier texture and buffer bindings are lost, while the values in _props
  // survive.
  _kernelBindings.assign(_source.kernels.size(), PropertySheet{});
  // The GPU state belonged to the previous source.
  _gpu.reset();
}

int ComputeShader::FindKernel(const std::string& kernel) const {
  for (std::size_t i = 0; i < _source.kernels.size(); ++i)
    if (_source.kernels[i].name == kernel) return static_cast<int>(i);
  Log::Error("Compute shader \"" + Name() + "\" has no kernel \"" + kernel + "\"");
  return -1;
}

// Unlike FindKernel, this logs nothing when the kernel is absent, which suits probing for optional
// kernels.
bool ComputeShader::HasKernel(const std::string& kernel) const {
  for (const auto& k : _source.kernels)
    if (k.name == kernel) return true;
  return false;
}

std::array<int, 3> ComputeShader::GetKernelThreadGroupSizes(int kernel) const {
  // Also catches the -1 that FindKernel returns for an unknown name.
  if (kernel < 0 || kernel >= KernelCount()) return {0, 0, 0};
  return _source.kernels[static_cast<std::size_t>(kernel)].threadGroupSize;
}

void ComputeShader::SetTexture(int kernel, const std::string& name,
                               std::shared_ptr<Texture> texture) {
  if (kernel < 0 || kernel >= KernelCount()) {
    Log::Error("Compute shader \"" + Name() + "\": SetTexture on invalid kernel " +
               std::to_string(kernel));
    return;
  }
  _kernelBindings[static_cast<std::size_t>(kernel)].SetTexture(PropertyToId(name),
                                                               std::move(texture));
}

void ComputeShader::SetBuffer(int kernel, const std::string& name,
                              std::shared_ptr<GpuBuffer> buffer) {
  if (kernel < 0 || kernel >= KernelCount()) {
    Log::Error("Compute shader \"" + Name() + "\": SetBuffer on invalid kernel " +
               std::to_string(kernel));
    return;
  }
  _kernelBindings[static_cast<std::size_t>(kernel)].SetBuffer(PropertyToId(name),
                                                              std::move(buffer));
}

// The pointer refers into _kernelBindings, so a later Load invalidates it.
const PropertySheet* ComputeShader::KernelBindings(int kernel) const {
  if (kernel < 0 || kernel >= KernelCount()) return nullptr;
  return &_kernelBindings[static_cast<std::size_t>(kernel)];
}

}  // namespace kelvaron
