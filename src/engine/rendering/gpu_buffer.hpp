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

  int Count() const { return _count; }
  int Stride() const { return _stride; }
  std::size_t SizeInBytes() const { return static_cast<std::size_t>(_count) * _stride; }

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
  const std::vector<std::uint8_t>& PendingUpload() const { return _pending; }
  void ClearPendingUpload() { _pending.clear(); }

  // Releases the GPU storage; the buffer is unusable afterwards.
  void Release();
  bool IsReleased() const { return _released; }

  std::shared_ptr<GpuResource>& Gpu() const { return _gpu; }

 private:
  int _count;
  int _stride;
  std::vector<std::uint8_t> _pending;
  bool _released = false;
  mutable std::shared_ptr<GpuResource> _gpu;
};

}  // namespace kelvaron
