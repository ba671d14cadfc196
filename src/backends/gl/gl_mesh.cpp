/*
 * Keeps a GPU copy of a mesh in step with its CPU data and draws it by sub-mesh. Sync is the way
 * in: it finds or replaces the resource held in the mesh's slot, compares versions and hands the
 * pending change flags to Upload, which sends the affected streams and rebuilds the index ranges
 * when indices changed. Draw then reads those ranges, so Sync must have run in the same context
 * beforehand. Buffer capacities are remembered between uploads to decide between reallocating and
 * rewriting in place.
 */
#include "backends/gl/gl_mesh.hpp"

#include <algorithm>
#include <cstring>

namespace kelvaron {
namespace {

GLenum Mode(MeshTopology t) {
  switch (t) {
    case MeshTopology::Triangles: return GL_TRIANGLES;
    case MeshTopology::Lines: return GL_LINES;
    case MeshTopology::LineStrip: return GL_LINE_STRIP;
    case MeshTopology::Points: return GL_POINTS;
  }
  return GL_TRIANGLES;
}

// Grows a buffer only when the data no longer fits; dynamic meshes then update in place.
void Store(GLuint buffer, std::size_t& capacity, const void* data, std::size_t size, bool dynamic) {
  // Take a buffer of 1200 bytes and 900 new ones: a dynamic mesh rewrites the front and keeps the
  // capacity of 1200, while a static one is reallocated to exactly 900. An equal size is rewritten
  // in place for both.
  if (size > capacity || (!dynamic && size != capacity)) {
    glNamedBufferData(buffer, static_cast<GLsizeiptr>(size), data,
                      dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    capacity = size;
  } else if (size > 0) {
    glNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(size), data);
  }
}

}  // namespace

// Runs through the owner because the last reference may be dropped while another context is
// current, or after this mesh's own is gone.
GlMesh::~GlMesh() {
  _owner.Release([this] {
    if (_vao) glDeleteVertexArrays(1, &_vao);
    for (GLuint& b : _vbo)
      if (b) glDeleteBuffers(1, &b);
    if (_ibo) glDeleteBuffers(1, &_ibo);
  });
}

GlMesh& GlMesh::Sync(Mesh& mesh) {
  auto& slot = mesh.Gpu();
  auto* gl = dynamic_cast<GlMesh*>(slot.get());
  // A resource from another context is replaced, not reused. The new one takes the current context
  // as its owner when constructed, and the old one, if this was its last reference, deletes its
  // objects in the context they came from.
  if (!gl || !gl->_owner.IsCurrent()) {
    slot = std::make_shared<GlMesh>();
    gl = static_cast<GlMesh*>(slot.get());
  }
  if (gl->_version != mesh.Version()) {
    const unsigned changes = mesh.TakeChanges();
    // A new resource (first use, or a new context) takes everything.
    gl->Upload(mesh, gl->_uploaded ? changes : Mesh::kEverything);
    gl->_uploaded = true;
    gl->_version = mesh.Version();
    // Must come after Upload, which reads the CPU streams that this call may drop.
    mesh.ReleaseCpuDataIfUnreadable();
  }
  return *gl;
}

// Copies at most n elements and pads the rest, so a missing or short stream still gives a value
// for each vertex. With n = 4 and two stored UVs, the last two become the fallback.
template <typename T>
std::vector<T> Filled(const std::vector<T>& stream, std::size_t n, const T& fallback) {
  std::vector<T> out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(std::min(n, stream.size())));
  out.resize(n, fallback);
  return out;
}

void GlMesh::Upload(Mesh& mesh, unsigned changes) {
  // The vertex array is set up once. It refers to the buffers by name, so Store can reallocate
  // their contents later without this being repeated. Attribute a reads binding a, tightly packed
  // floats from buffer a.
  if (!_vao) {
    glCreateVertexArrays(1, &_vao);
    glCreateBuffers(kStreams, _vbo);
    glCreateBuffers(1, &_ibo);
    glVertexArrayElementBuffer(_vao, _ibo);
    const GLint sizes[kStreams] = {3, 3, 2, 4, 4};
    for (GLuint a = 0; a < GLuint(kStreams); ++a) {
      glVertexArrayVertexBuffer(_vao, a, _vbo[a], 0, static_cast<GLsizei>(sizes[a] * sizeof(float)));
      glEnableVertexArrayAttrib(_vao, a);
      glVertexArrayAttribFormat(_vao, a, sizes[a], GL_FLOAT, GL_FALSE, 0);
      glVertexArrayAttribBinding(_vao, a, a);
    }
  }
  const Mesh::Streams s = mesh.DeviceStreams();
  const std::size_t n = s.vertices.size();
  // A new vertex count makes the streams on the GPU the wrong length, including those padded with
  // fallbacks, so the five are sent again whatever the flags say.
  if (n != _vertexCount)
    changes |= Mesh::kPositions | Mesh::kNormals | Mesh::kUVs | Mesh::kColors | Mesh::kTangents;
  _vertexCount = n;
  const bool dynamic = mesh.IsDynamic();
  _lastUploadBytes = 0;
  auto send = [&](int stream, const void* data, std::size_t bytes) {
    Store(_vbo[stream], _vboBytes[stream], data, bytes, dynamic);
    _lastUploadBytes += bytes;
  };
  // A range rewritten in place, with the streams themselves unchanged otherwise: that range only.
  if ((changes & Mesh::kVertexRange) && !(changes & (Mesh::kPositions | Mesh::kColors))) {
    const Vec2i range = mesh.VertexRange();
    const auto first = static_cast<std::size_t>(range.x);
    const auto end = std::min(static_cast<std::size_t>(range.y), n);
    // Rewriting in place needs both buffers to hold n vertices already; otherwise the two streams
    // are sent whole below. For vertices 10 to 19, with 12-byte positions and 16-byte colours,
    // this sends 120 and 160 bytes.
    if (end > first && _vboBytes[0] >= n * sizeof(Vec3) && _vboBytes[3] >= n * sizeof(Color)) {
      glNamedBufferSubData(_vbo[0], GLintptr(first * sizeof(Vec3)), GLsizeiptr((end - first) * sizeof(Vec3)),
                           s.vertices.data() + first);
      glNamedBufferSubData(_vbo[3], GLintptr(first * sizeof(Color)),
                           GLsizeiptr((end - first) * sizeof(Color)), s.colors.data() + first);
      _lastUploadBytes += (end - first) * (sizeof(Vec3) + sizeof(Color));
    } else if (end > first) {
      changes |= Mesh::kPositions | Mesh::kColors;
    }
  }
  if (changes & Mesh::kPositions) send(0, s.vertices.data(), n * sizeof(Vec3));
  if (changes & Mesh::kNormals) {
    const auto normals = Filled(s.normals, n, Vec3(0, 0, -1));
    send(1, normals.data(), n * sizeof(Vec3));
  }
  if (changes & Mesh::kUVs) {
    const auto uvs = Filled(s.uvs, n, Vec2(0.0f));
    send(2, uvs.data(), n * sizeof(Vec2));
  }
  if (changes & Mesh::kColors) {
    const auto colours = Filled(s.colors, n, Color::White());
    send(3, colours.data(), n * sizeof(Color));
  }
  if (changes & Mesh::kTangents) {
    const auto tangents = Filled(s.tangents, n, Vec4(1, 0, 0, 1));
    send(4, tangents.data(), n * sizeof(Vec4));
  }
  if (!(changes & Mesh::kIndices)) {
    if (changes & Mesh::kDrawCounts)
      for (int sub = 0; sub < SubMeshCount() && sub < mesh.SubMeshCount(); ++sub) {
        Range& r = _ranges[std::size_t(sub)];
        const int requested = mesh.RequestedDrawCount(sub);
        // Clamps to the indices held on the GPU, with a negative request meaning the full range:
        // of 36 indices, a request of 12 draws 12, while -1 or 50 draws 36. The index buffer
        // itself is not touched.
        r.count = requested < 0 || requested > r.all ? r.all : static_cast<GLsizei>(requested);
      }
    return;
  }

  const bool wide = mesh.GetIndexFormat() == IndexFormat::UInt32;
  _indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  std::vector<std::uint8_t> indexBytes;
  _ranges.clear();
  for (int sub = 0; sub < mesh.SubMeshCount(); ++sub) {
    const auto& indices = mesh.DeviceIndices(sub);
    // The sub-meshes share one buffer, laid end to end. As they also share one index width, each
    // offset is a multiple of that width.
    const std::size_t offset = indexBytes.size();
    if (wide) {
      indexBytes.resize(offset + indices.size() * 4);
      std::memcpy(indexBytes.data() + offset, indices.data(), indices.size() * 4);
    } else {
      indexBytes.resize(offset + indices.size() * 2);
      auto* out = reinterpret_cast<std::uint16_t*>(indexBytes.data() + offset);
      for (std::size_t i = 0; i < indices.size(); ++i) out[i] = static_cast<std::uint16_t>(indices[i]);
    }
    _ranges.push_back({offset, static_cast<GLsizei>(mesh.DrawCount(sub)), Mode(mesh.GetTopology(sub)),
                       static_cast<GLsizei>(indices.size())});
  }
  Store(_ibo, _iboBytes, indexBytes.data(), indexBytes.size(), dynamic);
  _lastUploadBytes += indexBytes.size();
}

void GlMesh::Draw(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return;
  const Range& r = _ranges[static_cast<std::size_t>(subMesh)];
  if (r.count == 0) return;
  // The vertex array also carries the index buffer, which is why the pointer argument below is a
  // byte offset into it. It stays bound after the draw.
  glBindVertexArray(_vao);
  glDrawElements(r.mode, r.count, _indexType, reinterpret_cast<const void*>(r.offsetBytes));
}

}  // namespace kelvaron
