/*
 * Keeps a GL buffer object in step with an engine GpuBuffer: Sync creates it when needed and
 * uploads pending bytes, and Read copies its contents back.
 */
#include "backends/gl/gl_buffer.hpp"

#include <algorithm>
#include <vector>

namespace kelvaron {

GlBuffer::~GlBuffer() {
  _owner.Release([this] {
    if (_buffer) glDeleteBuffers(1, &_buffer);
  });
}

GlBuffer& GlBuffer::Sync(GpuBuffer& buffer) {
  auto& slot = buffer.Gpu();
  auto* gl = dynamic_cast<GlBuffer*>(slot.get());
  // An empty slot, another kind of resource or a buffer of a context that isn't current all lead
  // to a new buffer.
  if (!gl || !gl->_owner.IsCurrent()) {
    slot = std::make_shared<GlBuffer>();
    gl = static_cast<GlBuffer*>(slot.get());
    gl->_size = buffer.SizeInBytes();
    glCreateBuffers(1, &gl->_buffer);
    // Zeroed storage, so that a kernel that skips elements leaves zeros rather than garbage.
    std::vector<std::uint8_t> zeros(gl->_size, 0);
    // GL rejects storage of size zero, so an empty buffer still gets 4 bytes.
    glNamedBufferStorage(gl->_buffer, static_cast<GLsizeiptr>(std::max<std::size_t>(gl->_size, 4)),
                         gl->_size ? zeros.data() : nullptr, GL_DYNAMIC_STORAGE_BIT);
  }
  if (!buffer.PendingUpload().empty()) {
    glNamedBufferSubData(gl->_buffer, 0,
                         static_cast<GLsizeiptr>(std::min(gl->_size, buffer.PendingUpload().size())),
                         buffer.PendingUpload().data());
    buffer.ClearPendingUpload();
  }
  return *gl;
}

bool GlBuffer::Read(void* out, std::size_t size) const {
  // Makes earlier shader writes visible to the read below; GL doesn't order them by itself.
  glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
  glGetNamedBufferSubData(_buffer, 0, static_cast<GLsizeiptr>(std::min(size, _size)), out);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace kelvaron
