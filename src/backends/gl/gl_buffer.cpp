/*
 * Creates the GL buffer behind a GpuBuffer on first use, uploads pending bytes into it and reads
 * it back. The GL object sits in the GpuBuffer's slot and is replaced when its context is no
 * longer the current one.
 */
#include "backends/gl/gl_buffer.hpp"

#include <algorithm>
#include <vector>

namespace kelvaron {

GlBuffer::~GlBuffer() {
  owner_.Release([this] {
    if (buffer_) glDeleteBuffers(1, &buffer_);
  });
}

GlBuffer& GlBuffer::Sync(GpuBuffer& buffer) {
  auto& slot = buffer.Gpu();
  auto* gl = dynamic_cast<GlBuffer*>(slot.get());
  if (!gl || !gl->owner_.IsCurrent()) {
    slot = std::make_shared<GlBuffer>();
    gl = static_cast<GlBuffer*>(slot.get());
    gl->size_ = buffer.SizeInBytes();
    glCreateBuffers(1, &gl->buffer_);
    // Zeroed storage, so that a kernel that skips elements leaves zeros rather than garbage.
    std::vector<std::uint8_t> zeros(gl->size_, 0);
    // OpenGL rejects storage of size zero, so an empty buffer still gets 4 bytes, with no source
    // data.
    glNamedBufferStorage(gl->buffer_, static_cast<GLsizeiptr>(std::max<std::size_t>(gl->size_, 4)),
                         gl->size_ ? zeros.data() : nullptr, GL_DYNAMIC_STORAGE_BIT);
  }
  if (!buffer.PendingUpload().empty()) {
    glNamedBufferSubData(gl->buffer_, 0,
                         static_cast<GLsizeiptr>(std::min(gl->size_, buffer.PendingUpload().size())),
                         buffer.PendingUpload().data());
    buffer.ClearPendingUpload();
  }
  return *gl;
}

bool GlBuffer::Read(void* out, std::size_t size) const {
  // Without this barrier the read could miss what shaders wrote to the buffer just before.
  glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
  glGetNamedBufferSubData(buffer_, 0, static_cast<GLsizeiptr>(std::min(size, size_)), out);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace kelvaron
