#pragma once
// GPU side of meshes: one vertex array with interleaved position, normal, UV, colour and tangent,
// and one index range per sub-mesh (drawn up to the mesh's draw count). Attribute locations:
// 0 position, 1 normal, 2 UV, 3 colour, 4 tangent. When only a range of vertices changed since the
// last upload (Mesh::UpdateVertices), only that range is sent.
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
  int SubMeshCount() const { return static_cast<int>(ranges_.size()); }
  // Vertex bytes sent to the GPU so far (for tests and benchmarks of partial updates).
  std::size_t UploadedVertexBytes() const { return uploadedBytes_; }

 private:
  struct Range {
    std::size_t offsetBytes;
    GLsizei count;
    GLenum mode;
    GLsizei all;  // indices held on the GPU
  };
  void Upload(Mesh& mesh);

  GlOwner owner_ = GlContext::CurrentOwner();
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::size_t vboBytes_ = 0, iboBytes_ = 0;
  GLenum indexType_ = GL_UNSIGNED_SHORT;
  std::vector<Range> ranges_;
  std::uint64_t version_ = 0;
  std::size_t uploadedBytes_ = 0;
};

}  // namespace kelvaron
