#pragma once
// GPU side of a GpuBuffer: a GL buffer object, uploaded from the buffer's pending bytes.
#include <epoxy/gl.h>

#include "backends/gl/gl_context.hpp"
#include "engine/rendering/gpu_buffer.hpp"

namespace kelvaron {

class GlBuffer : public GpuResource {
 public:
  ~GlBuffer() override;
  static GlBuffer& Sync(GpuBuffer& buffer);
  GLuint Id() const { return buffer_; }
  // Waits for writes by shaders and reads up to `size` bytes.
  bool Read(void* out, std::size_t size) const;

 private:
  GlOwner owner_ = GlContext::CurrentOwner();
  GLuint buffer_ = 0;
  std::size_t size_ = 0;
};

}  // namespace kelvaron
