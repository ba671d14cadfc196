/*
 * Holds the CPU side of a mesh and records what the device has to fetch again. Setters replace a
 * whole stream, while UpdateVertices rewrites a slice; both report through Touch, which adds
 * change flags and raises the version. Indices are checked against the current vertex count, so
 * vertices go in before indices. The Recalculate methods read the stored positions and triangles,
 * and tangents also need normals and UVs, so they run last.
 */
#include "engine/rendering/mesh.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"

namespace kelvaron {

void Mesh::SetVertices(std::vector<Vec3> vertices) {
  // A new vertex count changes every stream's size on the device.
  const bool sameCount = vertices.size() == static_cast<std::size_t>(_vertexCount);
  // The size comparison has to come first: the move empties the parameter and the next line
  // overwrites the old count.
  _vertices = std::move(vertices);
  _vertexCount = static_cast<int>(_vertices.size());
  Touch(sameCount ? kPositions : kEverything);
}

void Mesh::SetNormals(std::vector<Vec3> normals) {
  _normals = std::move(normals);
  Touch(kNormals);
}

void Mesh::SetUVs(std::vector<Vec2> uvs) {
  _uvs = std::move(uvs);
  Touch(kUVs);
}

void Mesh::SetColors(std::vector<Color> colors) {
  _colors = std::move(colors);
  Touch(kColors);
}

void Mesh::SetTangents(std::vector<Vec4> tangents) {
  _tangents = std::move(tangents);
  Touch(kTangents);
}

bool Mesh::UpdateVertices(int first, const Vec3* positions, const Color* colors, int count) {
  if (first < 0 || count < 0 || first + count > _vertexCount || !_readable) return false;
  if (count == 0) return true;
  std::copy(positions, positions + count, _vertices.begin() + first);
  if (colors) {
    // Pads a missing or short colour stream with white, so that the copy below stays inside it.
    if (_colors.size() < _vertices.size()) _colors.resize(_vertices.size(), Color::White());
    std::copy(colors, colors + count, _colors.begin() + first);
  }
  // The first rewrite after TakeChanges starts a new range; later ones widen it to one span
  // covering both. A pending [10, 20) and a rewrite of [40, 45) give [10, 45), untouched vertices
  // in between included.
  if (!(_changes & kVertexRange) || _rangeEnd <= _rangeFirst) {
    _rangeFirst = first;
    _rangeEnd = first + count;
  } else {
    _rangeFirst = std::min(_rangeFirst, first);
    _rangeEnd = std::max(_rangeEnd, first + count);
  }
  Touch(kVertexRange);
  return true;
}

void Mesh::SetDrawCount(int subMesh, int count) {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return;
  int& drawCount = _subMeshes[static_cast<std::size_t>(subMesh)].drawCount;
  // An unchanged count leaves the version alone, so it causes no upload.
  if (drawCount == count) return;
  drawCount = count;
  Touch(kDrawCounts);
}

int Mesh::DrawCount(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return 0;
  const SubMesh& s = _subMeshes[static_cast<std::size_t>(subMesh)];
  const int all = static_cast<int>(s.indices.size());
  // Clamped on reading, so the request stays as set: with 30 indices, -1 and 50 both give 30, and
  // 12 gives 12.
  return s.drawCount < 0 || s.drawCount > all ? all : s.drawCount;
}

void Mesh::RecalculateTangents() {
  const std::size_t n = _vertices.size();
  std::vector<Vec3> tan(n, Vec3(0.0f)), bitan(n, Vec3(0.0f));
  // Without a UV for each vertex the sums stay zero and every tangent keeps its default.
  if (_uvs.size() >= n) {
    for (const SubMesh& s : _subMeshes) {
      if (s.topology != MeshTopology::Triangles) continue;
      for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        const std::uint32_t a = s.indices[t], b = s.indices[t + 1], c = s.indices[t + 2];
        const Vec3 e1 = _vertices[b] - _vertices[a], e2 = _vertices[c] - _vertices[a];
        const Vec2 d1 = _uvs[b] - _uvs[a], d2 = _uvs[c] - _uvs[a];
        const float det = d1.x * d2.y - d2.x * d1.y;
        // Parallel UV edges give no unique direction, and the division below would blow up.
        if (std::abs(det) < 1e-20f) continue;
        const float r = 1.0f / det;
        // Solves the two edges for the directions of growing u and v. Edges (1,0,0) and (0,1,0)
        // with UV steps (2,0) and (0,2) give det 4, sdir (0.5,0,0) and tdir (0,0.5,0).
        const Vec3 sdir = (e1 * d2.y - e2 * d1.y) * r, tdir = (e2 * d1.x - e1 * d2.x) * r;
        for (std::uint32_t v : {a, b, c}) {
          tan[v] += sdir;
          bitan[v] += tdir;
        }
      }
    }
  }
  std::vector<Vec4> tangents(n, Vec4(1, 0, 0, 1));
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 normal = i < _normals.size() ? _normals[i] : Vec3(0.0f);
    Vec3 t = tan[i] - normal * glm::dot(normal, tan[i]);  // Gram-Schmidt
    const float len = glm::length(t);
    if (len < 1e-20f) continue;
    t /= len;
    // The sign tells whether the UVs are mirrored: normal (0,0,-1) and t (1,0,0) cross to
    // (0,-1,0), which opposes a bitangent along +Y, so w is -1.
    const float w = glm::dot(glm::cross(normal, t), bitan[i]) < 0.0f ? -1.0f : 1.0f;
    tangents[i] = Vec4(t, w);
  }
  _tangents = std::move(tangents);
  Touch(kTangents);
}

void Mesh::SetIndexFormat(IndexFormat format) {
  if (format == IndexFormat::UInt16)
    for (auto& s : _subMeshes)
      for (std::uint32_t i : s.indices)
        if (i > 0xFFFF) {
          Log::Error("Mesh \"" + Name() + "\": indices exceed 16 bits; index format unchanged");
          return;
        }
  _indexFormat = format;
  Touch(kIndices);
}

void Mesh::SetSubMeshCount(int count) {
  // Sub-meshes below the new count keep their data, added ones start empty, and zero or less still
  // leaves one.
  _subMeshes.resize(static_cast<std::size_t>(std::max(1, count)));
  Touch(kIndices);
}

bool Mesh::SetIndices(std::vector<std::uint32_t> indices, MeshTopology topology, int subMesh,
                      bool calculateBounds) {
  if (subMesh < 0 || subMesh >= SubMeshCount()) {
    Log::Error("Mesh \"" + Name() + "\": sub-mesh " + std::to_string(subMesh) + " out of range");
    return false;
  }
  // With 16-bit indices and 70000 vertices, index 65536 exists but is refused for its format; with
  // 32-bit ones only the vertex count can refuse.
  const std::uint32_t limit = _indexFormat == IndexFormat::UInt16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (std::uint32_t i : indices)
    if (i >= static_cast<std::uint32_t>(_vertexCount) || i > limit) {
      Log::Error("Mesh \"" + Name() + "\": index " + std::to_string(i) +
                 (i > limit ? " does not fit 16-bit indices" : " is out of range (" +
                                                                   std::to_string(_vertexCount) +
                                                                   " vertices)"));
      return false;
    }
  // Replaces the whole sub-mesh, which also puts its draw count back to -1; a shorter prefix has
  // to be set again afterwards.
  _subMeshes[static_cast<std::size_t>(subMesh)] = {std::move(indices), topology};
  if (calculateBounds) RecalculateBounds();
  Touch(kIndices);
  return true;
}

const std::vector<std::uint32_t>& Mesh::GetIndices(int subMesh) const {
  static const std::vector<std::uint32_t> empty;
  if (!_readable || subMesh < 0 || subMesh >= SubMeshCount()) return empty;
  return _subMeshes[static_cast<std::size_t>(subMesh)].indices;
}

const std::vector<std::uint32_t>& Mesh::DeviceIndices(int subMesh) const {
  // Ignores readability, since the upload still needs the data; a bad sub-mesh throws here instead
  // of giving an empty list.
  return _subMeshes.at(static_cast<std::size_t>(subMesh)).indices;
}

MeshTopology Mesh::GetTopology(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return MeshTopology::Triangles;
  return _subMeshes[static_cast<std::size_t>(subMesh)].topology;
}

void Mesh::RecalculateBounds() {
  if (_vertices.empty()) {
    _bounds = {};
    return;
  }
  // Starting from a real vertex keeps the origin out of a box that doesn't contain it.
  Vec3 lo = _vertices[0], hi = _vertices[0];
  for (const Vec3& v : _vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  _bounds = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  std::vector<Vec3> normals(_vertices.size(), Vec3(0.0f));
  for (const SubMesh& s : _subMeshes) {
    if (s.topology != MeshTopology::Triangles) continue;
    for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
      const std::uint32_t a = s.indices[t], b = s.indices[t + 1], c = s.indices[t + 2];
      // Clockwise triangles face the viewer in a left-handed world: (b - a) x (c - a) points out.
      Vec3 n = glm::cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
      // The cross product is as long as twice the triangle's area, so adding it unnormalized gives
      // the weighting: right-angled legs of 2 count four times as much as legs of 1.
      normals[a] += n;
      normals[b] += n;
      normals[c] += n;
    }
  }
  for (Vec3& n : normals) {
    float len = glm::length(n);
    n = len > 1e-20f ? n / len : Vec3(0.0f);
  }
  _normals = std::move(normals);
  Touch(kNormals);
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  if (markNoLongerReadable) _readable = false;
  // No flag is added, but the new version still makes the device look at the mesh.
  Touch(0);
}

// Must follow the upload, which reads these same arrays. The vertex count is kept.
void Mesh::ReleaseCpuDataIfUnreadable() {
  if (_readable) return;
  _vertices = {};
  _normals = {};
  _uvs = {};
  _colors = {};
  _tangents = {};
  for (auto& s : _subMeshes) s.indices = {};
}

void Mesh::Clear() {
  _vertices.clear();
  _normals.clear();
  _uvs.clear();
  _colors.clear();
  _tangents.clear();
  _vertexCount = 0;
  for (auto& s : _subMeshes) s.indices.clear();
  // A cleared mesh can be filled and read again, even after its CPU copy was released.
  _readable = true;
  Touch(kEverything);
}

}  // namespace kelvaron
