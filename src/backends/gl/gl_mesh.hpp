#pragma once
// GPU side of meshes: one vertex array with a buffer per stream (position, normal, UV, colour,
// tangent) and one index range per sub-mesh, drawn up to the mesh's draw count. Attribute
// locations: 0 position, 1 normal, 2 UV, 3 colour, 4 tangent. An upload sends only the streams the
// mesh reports changed (Mesh::TakeChanges), so meshes whose positions move every frame send
// positions only, and a range rewritten in place (Mesh::UpdateVertices) sends that range only.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "backends/gl/gl_context.hpp"
#include "engine/rendering/gpu_resource.hpp"
#include "engine/rendering/mesh.hpp"

namespace kelvaron {

class GlMesh : public GpuResource {
 public:
  ~GlMesh() override;
  // The resource of `mesh`, uploaded again when its version changed.
  static GlMesh& Sync(Mesh& mesh);
  // Draws one sub-mesh with whatever program and state are bound.
  void Draw(int subMesh) const;
  int SubMeshCount() const { return static_cast<int>(_ranges.size()); }
  // Bytes sent to the GPU by the latest upload (for tests and benchmarks).
  std::size_t LastUploadBytes() const { return _lastUploadBytes; }

 private:
  struct Range {
    std::size_t offsetBytes;
    GLsizei count;
    GLenum mode;
    GLsizei all;  // indices held on the GPU
  };
  static constexpr int kStreams = 5;
  void Upload(Mesh& mesh, unsigned changes);

  GlOwner _owner = GlContext::CurrentOwner();
  GLuint _vao = 0, _ibo = 0;
  GLuint _vbo[kStreams] = {0, 0, 0, 0, 0};
  std::size_t _vboBytes[kStreams] = {0, 0, 0, 0, 0};
  std::size_t _iboBytes = 0;
  std::size_t _vertexCount = 0;
  bool _uploaded = false;
  GLenum _indexType = GL_UNSIGNED_SHORT;
  std::vector<Range> _ranges;
  std::uint64_t _version = 0;
  std::size_t _lastUploadBytes = 0;
};

}  // namespace kelvaron
