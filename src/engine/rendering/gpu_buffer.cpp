/*
 * Holds bytes in memory until they are uploaded, with count and stride clamped so that the size is
 * never negative.
 */
#include "engine/rendering/gpu_buffer.hpp"

#include <algorithm>

namespace kelvaron {

GpuBuffer::GpuBuffer(int count, int stride) : count_(std::max(0, count)), stride_(std::max(1, stride)) {}

void GpuBuffer::SetBytes(const void* bytes, std::size_t size) {
  if (released_) return;
  pending_.resize(SizeInBytes());
  std::memcpy(pending_.data(), bytes, std::min(size, pending_.size()));
  // Zeroes the tail, so each call replaces the whole contents: 8 bytes into a 16-byte buffer leave
  // 8 zeros.
  if (size < pending_.size()) std::fill(pending_.begin() + size, pending_.end(), 0);
}

void GpuBuffer::Release() {
  released_ = true;
  pending_.clear();
  gpu_.reset();
}

}  // namespace kelvaron
