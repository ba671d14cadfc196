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
  const std::vector<Vec4>& Tangents() const { return Readable(_tangents); }
  const std::vector<Vec3>& Vertices() const { return Readable(_vertices); }
  const std::vector<Vec3>& Normals() const { return Readable(_normals); }
  const std::vector<Vec2>& UVs() const { return Readable(_uvs); }
  const std::vector<Color>& Colors() const { return Readable(_colors); }
  int VertexCount() const { return _vertexCount; }

  // 16-bit indices address at most 65535 vertices; set 32-bit before larger index data.
  IndexFormat GetIndexFormat() const { return _indexFormat; }
  void SetIndexFormat(IndexFormat format);

  int SubMeshCount() const { return static_cast<int>(_subMeshes.size()); }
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

  const Bounds& GetBounds() const { return _bounds; }
  void SetBounds(const Bounds& bounds) { _bounds = bounds; }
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
    return subMesh >= 0 && subMesh < SubMeshCount() ? _subMeshes[std::size_t(subMesh)].drawCount : -1;
  }
  // The vertices rewritten by UpdateVertices since the device last took the changes: [first, end)
  // (kept after TakeChanges for the upload that takes them; the next rewrite starts a new range).
  Vec2i VertexRange() const { return {_rangeFirst, _rangeEnd}; }

  // Hints that the mesh changes often (the device keeps its buffers for updates in place).
  void MarkDynamic() { _dynamic = true; }
  bool IsDynamic() const { return _dynamic; }
  bool IsReadable() const { return _readable; }
  // Sends the current data to the GPU at the next use; with markNoLongerReadable the CPU copy is
  // released after that upload.
  void UploadMeshData(bool markNoLongerReadable);
  void Clear();

  std::uint64_t Version() const { return _version; }
  std::shared_ptr<GpuResource>& Gpu() const { return _gpu; }

  // For the render device: the data regardless of readability, and the release after upload.
  struct Streams {
    const std::vector<Vec3>& vertices;
    const std::vector<Vec3>& normals;
    const std::vector<Vec2>& uvs;
    const std::vector<Color>& colors;
    const std::vector<Vec4>& tangents;
  };
  Streams DeviceStreams() const { return {_vertices, _normals, _uvs, _colors, _tangents}; }
  const std::vector<std::uint32_t>& DeviceIndices(int subMesh) const;
  void ReleaseCpuDataIfUnreadable();
  // The changes since the last call (everything for a new mesh), cleared.
  unsigned TakeChanges() {
    const unsigned c = _changes;
    _changes = 0;
    return c;
  }
  unsigned PendingChanges() const { return _changes; }

 private:
  struct SubMesh {
    std::vector<std::uint32_t> indices;
    MeshTopology topology = MeshTopology::Triangles;
    int drawCount = -1;
  };
  template <typename T>
  const std::vector<T>& Readable(const std::vector<T>& v) const {
    static const std::vector<T> empty;
    return _readable ? v : empty;
  }
  void Touch(unsigned changes) {
    _changes |= changes;
    ++_version;
  }

  std::vector<Vec3> _vertices;
  std::vector<Vec3> _normals;
  std::vector<Vec2> _uvs;
  std::vector<Color> _colors;
  std::vector<Vec4> _tangents;
  int _vertexCount = 0;
  int _rangeFirst = 0, _rangeEnd = 0;
  std::vector<SubMesh> _subMeshes{1};
  IndexFormat _indexFormat = IndexFormat::UInt16;
  Bounds _bounds;
  bool _dynamic = false;
  bool _readable = true;
  std::uint64_t _version = 1;
  unsigned _changes = kEverything;
  mutable std::shared_ptr<GpuResource> _gpu;
};

}  // namespace kelvaron
