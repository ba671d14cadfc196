#include "backends/gl/gl_mesh.hpp"

#include <cstring>

namespace kelvaron {
namespace {

struct Vertex {
  float position[3];
  float normal[3];
  float uv[2];
  float color[4];
  float tangent[4];
};

void Fill(const Mesh::Streams& s, std::size_t i, Vertex& v) {
  std::memcpy(v.position, &s.vertices[i], sizeof v.position);
  const Vec3 normal = i < s.normals.size() ? s.normals[i] : Vec3(0, 0, -1);
  std::memcpy(v.normal, &normal, sizeof v.normal);
  const Vec2 uv = i < s.uvs.size() ? s.uvs[i] : Vec2(0.0f);
  std::memcpy(v.uv, &uv, sizeof v.uv);
  const Color c = i < s.colors.size() ? s.colors[i] : Color::White();
  v.color[0] = c.r, v.color[1] = c.g, v.color[2] = c.b, v.color[3] = c.a;
  const Vec4 t = i < s.tangents.size() ? s.tangents[i] : Vec4(1, 0, 0, 1);
  std::memcpy(v.tangent, &t, sizeof v.tangent);
}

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
  if (size > capacity || (!dynamic && size != capacity)) {
    glNamedBufferData(buffer, static_cast<GLsizeiptr>(size), data,
                      dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    capacity = size;
  } else if (size > 0) {
    glNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(size), data);
  }
}

}  // namespace

GlMesh::~GlMesh() {
  owner_.Release([this] {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
  });
}

GlMesh& GlMesh::Sync(Mesh& mesh) {
  auto& slot = mesh.Gpu();
  auto* gl = dynamic_cast<GlMesh*>(slot.get());
  if (!gl || !gl->owner_.IsCurrent()) {
    slot = std::make_shared<GlMesh>();
    gl = static_cast<GlMesh*>(slot.get());
  }
  if (gl->version_ != mesh.Version()) {
    gl->Upload(mesh);
    gl->version_ = mesh.Version();
    mesh.MarkUploaded();
    mesh.ReleaseCpuDataIfUnreadable();
  }
  return *gl;
}

void GlMesh::Upload(Mesh& mesh) {
  if (!vao_) {
    glCreateVertexArrays(1, &vao_);
    glCreateBuffers(1, &vbo_);
    glCreateBuffers(1, &ibo_);
    glVertexArrayVertexBuffer(vao_, 0, vbo_, 0, sizeof(Vertex));
    glVertexArrayElementBuffer(vao_, ibo_);
    const GLuint sizes[5] = {3, 3, 2, 4, 4};
    const GLuint offsets[5] = {offsetof(Vertex, position), offsetof(Vertex, normal),
                               offsetof(Vertex, uv), offsetof(Vertex, color),
                               offsetof(Vertex, tangent)};
    for (GLuint a = 0; a < 5; ++a) {
      glEnableVertexArrayAttrib(vao_, a);
      glVertexArrayAttribFormat(vao_, a, static_cast<GLint>(sizes[a]), GL_FLOAT, GL_FALSE, offsets[a]);
      glVertexArrayAttribBinding(vao_, a, 0);
    }
  }
  const Mesh::Streams s = mesh.DeviceStreams();
  const std::size_t n = s.vertices.size();
  const Mesh::PendingUpload& pending = mesh.Pending();
  // Only a range of vertices changed and the buffer holds the rest: send that range alone.
  if (!pending.everything && vboBytes_ == n * sizeof(Vertex) && version_ != 0) {
    const auto first = static_cast<std::size_t>(pending.firstVertex);
    const auto end = std::min(static_cast<std::size_t>(pending.endVertex), n);
    if (end > first) {
      std::vector<Vertex> range(end - first);
      for (std::size_t i = first; i < end; ++i) Fill(s, i, range[i - first]);
      glNamedBufferSubData(vbo_, static_cast<GLintptr>(first * sizeof(Vertex)),
                           static_cast<GLsizeiptr>(range.size() * sizeof(Vertex)), range.data());
      uploadedBytes_ += range.size() * sizeof(Vertex);
    }
    for (int sub = 0; sub < SubMeshCount() && sub < mesh.SubMeshCount(); ++sub) {
      Range& r = ranges_[std::size_t(sub)];
      const int requested = mesh.RequestedDrawCount(sub);
      r.count = requested < 0 || requested > r.all ? r.all : static_cast<GLsizei>(requested);
    }
    return;
  }
  std::vector<Vertex> vertices(n);
  for (std::size_t i = 0; i < n; ++i) Fill(s, i, vertices[i]);
  Store(vbo_, vboBytes_, vertices.data(), vertices.size() * sizeof(Vertex), mesh.IsDynamic());
  uploadedBytes_ += vertices.size() * sizeof(Vertex);

  const bool wide = mesh.GetIndexFormat() == IndexFormat::UInt32;
  indexType_ = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  std::vector<std::uint8_t> indexBytes;
  ranges_.clear();
  for (int sub = 0; sub < mesh.SubMeshCount(); ++sub) {
    const auto& indices = mesh.DeviceIndices(sub);
    const std::size_t offset = indexBytes.size();
    if (wide) {
      indexBytes.resize(offset + indices.size() * 4);
      std::memcpy(indexBytes.data() + offset, indices.data(), indices.size() * 4);
    } else {
      indexBytes.resize(offset + indices.size() * 2);
      auto* out = reinterpret_cast<std::uint16_t*>(indexBytes.data() + offset);
      for (std::size_t i = 0; i < indices.size(); ++i) out[i] = static_cast<std::uint16_t>(indices[i]);
    }
    ranges_.push_back({offset, static_cast<GLsizei>(mesh.DrawCount(sub)), Mode(mesh.GetTopology(sub)),
                       static_cast<GLsizei>(indices.size())});
  }
  Store(ibo_, iboBytes_, indexBytes.data(), indexBytes.size(), mesh.IsDynamic());
}

void GlMesh::Draw(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return;
  const Range& r = ranges_[static_cast<std::size_t>(subMesh)];
  if (r.count == 0) return;
  glBindVertexArray(vao_);
  glDrawElements(r.mode, r.count, indexType_, reinterpret_cast<const void*>(r.offsetBytes));
}

}  // namespace kelvaron
