#pragma once
// A mesh: vertex streams (positions, normals, UVs, colours) and sub-meshes of indices, each with its
// topology. The render device uploads it when its version changes, and only the parts that changed
// since its last upload (TakeChanges): a mesh whose positions move each frame sends positions only. A mesh that is no longer
// readable keeps no CPU copy once uploaded, and its accessors return empty arrays.
//
// Meshes that change a little at a time (a ring buffer of points) rewrite a range of positions and
// colours with UpdateVertices and draw a prefix of their indices with SetDrawCount: the device then
// sends only that range of those two streams, and no indices.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/object.hpp"
#include "engine/rendering/gpu_resource.hpp"

namespace kelvaron {

enum class MeshTopology { Triangles, Lines, LineStrip, Points };
enum class IndexFormat { UInt16, UInt32 };

class Mesh : public Object {
 public:
  // What changed since the device last took the changes, as bit flags.
  enum Change : unsigned {
    kPositions = 1,
    kNormals = 2,
    kUVs = 4,
    kColors = 8,
    kIndices = 16,
    kTangents = 32,
    kEverything = 63,
    kVertexRange = 64,  // positions and colours of VertexRange() only
    kDrawCounts = 128,  // the sub-meshes' draw counts only
  };

  Mesh() = default;

  void SetVertices(std::vector<Vec3> vertices);
  void SetNormals(std::vector<Vec3> normals);
  void SetUVs(std::vector<Vec2> uvs);
  void SetColors(std::vector<Color> colors);
  // Tangents: xyz along growing UV u in the surface, w = +1 or -1 for the direction of v.
  void SetTangents(std::vector<Vec4> tangents);
  const std::vector<Vec4>& Tangents() const { return Readable(tangents_); }
  const std::vector<Vec3>& Vertices() const { return Readable(vertices_); }
  const std::vector<Vec3>& Normals() const { return Readable(normals_); }
  const std::vector<Vec2>& UVs() const { return Readable(uvs_); }
  const std::vector<Color>& Colors() const { return Readable(colors_); }
  int VertexCount() const { return vertexCount_; }

  // 16-bit indices address at most 65535 vertices; set 32-bit before larger index data.
  IndexFormat GetIndexFormat() const { return indexFormat_; }
  void SetIndexFormat(IndexFormat format);

  int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetSubMeshCount(int count);
  // Replaces one sub-mesh's indices; false (nothing changed) when an index is out of range or
  // does not fit the index format. By default the bounds are recalculated.
  bool SetIndices(std::vector<std::uint32_t> indices, MeshTopology topology, int subMesh = 0,
                  bool calculateBounds = true);
  bool SetTriangles(std::vector<std::uint32_t> triangles, int subMesh = 0,
                    bool calculateBounds = true) {
    return SetIndices(std::move(triangles), MeshTopology::Triangles, subMesh, calculateBounds);
  }
  const std::vector<std::uint32_t>& GetIndices(int subMesh = 0) const;
  MeshTopology GetTopology(int subMesh = 0) const;

  const Bounds& GetBounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
  void RecalculateBounds();
  // Smooth normals: each vertex gets the area-weighted mean of its triangles' normals, with the
  // winding that faces the viewer clockwise.
  void RecalculateNormals();
  // Tangents from the triangles' positions and UVs (channel 0), made orthogonal to the normals
  // (which must be set). Vertices of no triangle, or with degenerate UVs, get (1, 0, 0, 1).
  void RecalculateTangents();

  // Rewrites `count` positions (and colours, when given) from vertex `first` on; the vertex count
  // stays. False (nothing changed) for a range outside the vertices or an unreadable mesh.
  bool UpdateVertices(int first, const Vec3* positions, const Color* colors, int count);
  // Draws only the first `count` indices of a sub-mesh (-1 or more than there are: all).
  void SetDrawCount(int subMesh, int count);
  int DrawCount(int subMesh) const;
  int RequestedDrawCount(int subMesh) const {  // as set: -1 for all
    return subMesh >= 0 && subMesh < SubMeshCount() ? subMeshes_[std::size_t(subMesh)].drawCount : -1;
  }
  // The vertices rewritten by UpdateVertices since the device last took the changes: [first, end)
  // (kept after TakeChanges for the upload that takes them; the next rewrite starts a new range).
  Vec2i VertexRange() const { return {rangeFirst_, rangeEnd_}; }

  // Hints that the mesh changes often (the device keeps its buffers for updates in place).
  void MarkDynamic() { dynamic_ = true; }
  bool IsDynamic() const { return dynamic_; }
  bool IsReadable() const { return readable_; }
  // Sends the current data to the GPU at the next use; with markNoLongerReadable the CPU copy is
  // released after that upload.
  void UploadMeshData(bool markNoLongerReadable);
  void Clear();

  std::uint64_t Version() const { return version_; }
  std::shared_ptr<GpuResource>& Gpu() const { return gpu_; }

  // For the render device: the data regardless of readability, and the release after upload.
  struct Streams {
    const std::vector<Vec3>& vertices;
    const std::vector<Vec3>& normals;
    const std::vector<Vec2>& uvs;
    const std::vector<Color>& colors;
    const std::vector<Vec4>& tangents;
  };
  Streams DeviceStreams() const { return {vertices_, normals_, uvs_, colors_, tangents_}; }
  const std::vector<std::uint32_t>& DeviceIndices(int subMesh) const;
  void ReleaseCpuDataIfUnreadable();
  // The changes since the last call (everything for a new mesh), cleared.
  unsigned TakeChanges() {
    const unsigned c = changes_;
    changes_ = 0;
    return c;
  }
  unsigned PendingChanges() const { return changes_; }

 private:
  struct SubMesh {
    std::vector<std::uint32_t> indices;
    MeshTopology topology = MeshTopology::Triangles;
    int drawCount = -1;
  };
  template <typename T>
  const std::vector<T>& Readable(const std::vector<T>& v) const {
    static const std::vector<T> empty;
    return readable_ ? v : empty;
  }
  void Touch(unsigned changes) {
    changes_ |= changes;
    ++version_;
  }

  std::vector<Vec3> vertices_;
  std::vector<Vec3> normals_;
  std::vector<Vec2> uvs_;
  std::vector<Color> colors_;
  std::vector<Vec4> tangents_;
  int vertexCount_ = 0;
  int rangeFirst_ = 0, rangeEnd_ = 0;
  std::vector<SubMesh> subMeshes_{1};
  IndexFormat indexFormat_ = IndexFormat::UInt16;
  Bounds bounds_;
  bool dynamic_ = false;
  bool readable_ = true;
  std::uint64_t version_ = 1;
  unsigned changes_ = kEverything;
  mutable std::shared_ptr<GpuResource> gpu_;
};

}  // namespace kelvaron
