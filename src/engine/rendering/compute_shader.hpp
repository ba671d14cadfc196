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

  const ShaderSource& Source() const { return source_; }
  const std::string& Error() const { return error_; }
  bool IsValid() const { return error_.empty(); }

  // Kernel index by name; -1 (with an error logged) when the shader has no such kernel.
  int FindKernel(const std::string& kernel) const;
  bool HasKernel(const std::string& kernel) const;
  int KernelCount() const { return static_cast<int>(source_.kernels.size()); }
  std::array<int, 3> GetKernelThreadGroupSizes(int kernel) const;

  void SetFloat(const std::string& name, float v) { props_.SetFloat(PropertyToId(name), v); }
  void SetInt(const std::string& name, int v) { props_.SetInt(PropertyToId(name), v); }
  void SetBool(const std::string& name, bool v) { props_.SetInt(PropertyToId(name), v ? 1 : 0); }
  void SetVector(const std::string& name, const Vec4& v) { props_.SetVector(PropertyToId(name), v); }
  void SetMatrix(const std::string& name, const Mat4& m) { props_.SetMatrix(PropertyToId(name), m); }
  void SetFloats(const std::string& name, std::vector<float> v) {
    props_.SetFloatArray(PropertyToId(name), std::move(v));
  }
  void SetTexture(int kernel, const std::string& name, std::shared_ptr<Texture> texture);
  void SetBuffer(int kernel, const std::string& name, std::shared_ptr<GpuBuffer> buffer);

  const PropertySheet& Properties() const { return props_; }
  // Textures and buffers bound to one kernel.
  const PropertySheet* KernelBindings(int kernel) const;

  std::shared_ptr<GpuResource>& Gpu() const { return gpu_; }

 private:
  ShaderSource source_;
  std::string error_;
  PropertySheet props_;
  std::vector<PropertySheet> kernelBindings_;
  mutable std::shared_ptr<GpuResource> gpu_;
};

}  // namespace kelvaron
