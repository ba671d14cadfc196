#pragma once
// A compute shader: kernels by name (an asset file starting with "#compute", see shader_source.hpp)
// and the values its kernels read. Scalars, vectors and matrices belong to the whole shader;
// textures and buffers are bound per kernel. Dispatch goes through the render device.
#include <memory>
#include <string>
#include <vector>

#include "engine/object.hpp"
#include "engine/rendering/gpu_resource.hpp"
#include "engine/rendering/shader_properties.hpp"
#include "engine/rendering/shader_source.hpp"

namespace kelvaron {

class Assets;

class ComputeShader : public Object {
 public:
  static std::shared_ptr<ComputeShader> Find(Assets& assets, const std::string& name,
                                             std::string* error = nullptr);
  static std::shared_ptr<ComputeShader> FromSource(const std::string& name,
                                                   const std::string& text,
                                                   Assets* assets = nullptr);
  void Load(const std::string& fileName, const std::string& text, Assets* assets);

  const ShaderSource& Source() const { return _source; }
  const std::string& Error() const { return _error; }
  bool IsValid() const { return _error.empty(); }

  // Kernel index by name; -1 (with an error logged) when the shader has no such kernel.
  int FindKernel(const std::string& kernel) const;
  bool HasKernel(const std::string& kernel) const;
  int KernelCount() const { return static_cast<int>(_source.kernels.size()); }
  std::array<int, 3> GetKernelThreadGroupSizes(int kernel) const;

  void SetFloat(const std::string& name, float v) { _props.SetFloat(PropertyToId(name), v); }
  void SetInt(const std::string& name, int v) { _props.SetInt(PropertyToId(name), v); }
  void SetBool(const std::string& name, bool v) { _props.SetInt(PropertyToId(name), v ? 1 : 0); }
  void SetVector(const std::string& name, const Vec4& v) { _props.SetVector(PropertyToId(name), v); }
  void SetMatrix(const std::string& name, const Mat4& m) { _props.SetMatrix(PropertyToId(name), m); }
  void SetFloats(const std::string& name, std::vector<float> v) {
    _props.SetFloatArray(PropertyToId(name), std::move(v));
  }
  void SetTexture(int kernel, const std::string& name, std::shared_ptr<Texture> texture);
  void SetBuffer(int kernel, const std::string& name, std::shared_ptr<GpuBuffer> buffer);

  const PropertySheet& Properties() const { return _props; }
  // Textures and buffers bound to one kernel.
  const PropertySheet* KernelBindings(int kernel) const;

  std::shared_ptr<GpuResource>& Gpu() const { return _gpu; }

 private:
  ShaderSource _source;
  std::string _error;
  PropertySheet _props;
  std::vector<PropertySheet> _kernelBindings;
  mutable std::shared_ptr<GpuResource> _gpu;
};

}  // namespace kelvaron
