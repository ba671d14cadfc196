#pragma once
// A GPU buffer of `count` elements of `stride` bytes, bound to compute kernels by name. SetData
// queues an upload; reading back goes through the render device (RenderDevice::GetBufferData).
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "engine/object.hpp"
#include "engine/rendering/gpu_resource.hpp"

namespace kelvaron {

class GpuBuffer : public Object {
 public:
  GpuBuffer(int count, int stride);

  int Count() const { return count_; }
  int Stride() const { return stride_; }
  std::size_t SizeInBytes() const { return static_cast<std::size_t>(count_) * stride_; }

  // Copies elements into the buffer from its start; more bytes than the buffer holds are cut.
  template <typename T>
  void SetData(std::span<const T> elements) {
    SetBytes(elements.data(), elements.size_bytes());
  }
  template <typename T>
  void SetData(const std::vector<T>& elements) {
    SetBytes(elements.data(), elements.size() * sizeof(T));
  }
  void SetBytes(const void* bytes, std::size_t size);

  // For the render device: bytes waiting to be uploaded (empty when none).
  const std::vector<std::uint8_t>& PendingUpload() const { return pending_; }
  void ClearPendingUpload() { pending_.clear(); }

  // Releases the GPU storage; the buffer is unusable afterwards.
  void Release();
  bool IsReleased() const { return released_; }

  std::shared_ptr<GpuResource>& Gpu() const { return gpu_; }

 private:
  int count_;
  int stride_;
  std::vector<std::uint8_t> pending_;
  bool released_ = false;
  mutable std::shared_ptr<GpuResource> gpu_;
};

}  // namespace kelvaron
