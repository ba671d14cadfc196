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
  GLuint Id() const { return _buffer; }
  // Waits for writes by shaders and reads up to `size` bytes.
  bool Read(void* out, std::size_t size) const;

 private:
  GlOwner _owner = GlContext::CurrentOwner();
  GLuint _buffer = 0;
  std::size_t _size = 0;
};

}  // namespace kelvaron
