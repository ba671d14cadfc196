/*
 * Holds bytes on the CPU until they are uploaded; Release drops them and ignores later writes.
 */
#include "engine/rendering/gpu_buffer.hpp"

#include <algorithm>

namespace kelvaron {

GpuBuffer::GpuBuffer(int count, int stride) : _count(std::max(0, count)), _stride(std::max(1, stride)) {}

void GpuBuffer::SetBytes(const void* bytes, std::size_t size) {
  if (_released) return;
  // The upload always spans the whole buffer: 10 bytes into a 16-byte buffer leave the last 6
  // zero.
  _pending.resize(SizeInBytes());
  std::memcpy(_pending.data(), bytes, std::min(size, _pending.size()));
  if (size < _pending.size()) std::fill(_pending.begin() + size, _pending.end(), 0);
}

void GpuBuffer::Release() {
  _released = true;
  _pending.clear();
  _gpu.reset();
}

}  // namespace kelvaron
