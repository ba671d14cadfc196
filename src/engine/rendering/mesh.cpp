/*
 * Keeps the CPU copy of a mesh's vertex streams and indices and records what the render device has
 * to send again. Edits go through Touch, which adds change flags and raises the version; the
 * device takes the flags with TakeChanges. Vertices have to be set before indices, since indices
 * are checked against the vertex count. Normals and tangents are derived from positions on
 * request, and tangents also need UVs and finished normals. Marking a mesh unreadable hides its
 * data from the public accessors at once, while the device can still read it until the release.
 */
#include "engine/rendering/mesh.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"

namespace kelvaron {

void Mesh::SetVertices(std::vector<Vec3> vertices) {
  // A new vertex count changes every stream's size on the device.
  const bool sameCount = vertices.size() == static_cast<std::size_t>(vertexCount_);
  // The comparison above has to come before this move and the count update. Replacing 4 vertices
  // by 4 flags positions alone; replacing them by 6 flags all streams. Bounds are not updated
  // here.
  vertices_ = std::move(vertices);
  vertexCount_ = static_cast<int>(vertices_.size());
  Touch(sameCount ? kPositions : kEverything);
}

void Mesh::SetNormals(std::vector<Vec3> normals) {
  normals_ = std::move(normals);
  Touch(kNormals);
}

void Mesh::SetUVs(std::vector<Vec2> uvs) {
  uvs_ = std::move(uvs);
  Touch(kUVs);
}

void Mesh::SetColors(std::vector<Color> colors) {
  colors_ = std::move(colors);
  Touch(kColors);
}

void Mesh::SetTangents(std::vector<Vec4> tangents) {
  tangents_ = std::move(tangents);
  Touch(kTangents);
}

bool Mesh::UpdateVertices(int first, const Vec3* positions, const Color* colors, int count) {
  // vertexCount_ survives the release of the CPU data, so the readable check is what keeps the
  // copy below from writing into emptied streams.
  if (first < 0 || count < 0 || first + count > vertexCount_ || !readable_) return false;
  if (count == 0) return true;
  std::copy(positions, positions + count, vertices_.begin() + first);
  if (colors) {
    // A missing or short colour stream is filled up with white first, since the copy needs a
    // colour slot for each vertex it writes.
    if (colors_.size() < vertices_.size()) colors_.resize(vertices_.size(), Color::White());
    std::copy(colors, colors + count, colors_.begin() + first);
  }
  // While an earlier range is still waiting for the device, the two are joined into one span:
  // rewriting 10 to 14 and then 20 to 24 gives [10, 25), including the untouched 15 to 19. Once
  // the flag has been taken, a new range starts.
  if (!(changes_ & kVertexRange) || rangeEnd_ <= rangeFirst_) {
    rangeFirst_ = first;
    rangeEnd_ = first + count;
  } else {
    rangeFirst_ = std::min(rangeFirst_, first);
    rangeEnd_ = std::max(rangeEnd_, first + count);
  }
  Touch(kVertexRange);
  return true;
}

void Mesh::SetDrawCount(int subMesh, int count) {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return;
  int& drawCount = subMeshes_[static_cast<std::size_t>(subMesh)].drawCount;
  // An unchanged count leaves the version alone, so it causes no new upload.
  if (drawCount == count) return;
  drawCount = count;
  Touch(kDrawCounts);
}

int Mesh::DrawCount(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return 0;
  const SubMesh& s = subMeshes_[static_cast<std::size_t>(subMesh)];
  const int all = static_cast<int>(s.indices.size());
  // The request is stored as given and clamped here: with 300 indices, both -1 and 500 give 300.
  return s.drawCount < 0 || s.drawCount > all ? all : s.drawCount;
}

void Mesh::RecalculateTangents() {
  const std::size_t n = vertices_.size();
  std::vector<Vec3> tan(n, Vec3(0.0f)), bitan(n, Vec3(0.0f));
  // Without a UV for each vertex nothing is accumulated, and all tangents keep the default.
  if (uvs_.size() >= n) {
    for (const SubMesh& s : subMeshes_) {
      if (s.topology != MeshTopology::Triangles) continue;
      for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        const std::uint32_t a = s.indices[t], b = s.indices[t + 1], c = s.indices[t + 2];
        const Vec3 e1 = vertices_[b] - vertices_[a], e2 = vertices_[c] - vertices_[a];
        const Vec2 d1 = uvs_[b] - uvs_[a], d2 = uvs_[c] - uvs_[a];
        // Solves for the directions in which u and v grow across the triangle. With edges (2, 0,
        // 0) and (0, 3, 0) and UV steps (1, 0) and (0, 1), det is 1, sdir is (2, 0, 0) and tdir is
        // (0, 3, 0).
        const float det = d1.x * d2.y - d2.x * d1.y;
        // A near-zero determinant means the UVs span no area, and dividing by it would blow up the
        // sums of all three vertices.
        if (std::abs(det) < 1e-20f) continue;
        const float r = 1.0f / det;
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
    const Vec3 normal = i < normals_.size() ? normals_[i] : Vec3(0.0f);
    // Removes the part along the normal so that the tangent lies in the surface.
    Vec3 t = tan[i] - normal * glm::dot(normal, tan[i]);  // Gram-Schmidt
    const float len = glm::length(t);
    if (len < 1e-20f) continue;
    t /= len;
    // The sign tells whether normal x tangent agrees with the direction of growing v; mirrored UVs
    // give -1.
    const float w = glm::dot(glm::cross(normal, t), bitan[i]) < 0.0f ? -1.0f : 1.0f;
    tangents[i] = Vec4(t, w);
  }
  tangents_ = std::move(tangents);
  Touch(kTangents);
}

void Mesh::SetIndexFormat(IndexFormat format) {
  // The check runs over all sub-meshes before the format changes, so a refusal leaves the mesh as
  // it was. Widening to 32 bits needs no check.
  if (format == IndexFormat::UInt16)
    for (auto& s : subMeshes_)
      for (std::uint32_t i : s.indices)
        if (i > 0xFFFF) {
          Log::Error("Mesh \"" + Name() + "\": indices exceed 16 bits; index format unchanged");
          return;
        }
  indexFormat_ = format;
  Touch(kIndices);
}

void Mesh::SetSubMeshCount(int count) {
  // At least one sub-mesh remains, even for a count of 0 or less. Shrinking drops the last ones
  // with their indices; added ones start as empty triangle lists.
  subMeshes_.resize(static_cast<std::size_t>(std::max(1, count)));
  Touch(kIndices);
}

bool Mesh::SetIndices(std::vector<std::uint32_t> indices, MeshTopology topology, int subMesh,
                      bool calculateBounds) {
  if (subMesh < 0 || subMesh >= SubMeshCount()) {
    Log::Error("Mesh \"" + Name() + "\": sub-mesh " + std::to_string(subMesh) + " out of range");
    return false;
  }
  const std::uint32_t limit = indexFormat_ == IndexFormat::UInt16 ? 0xFFFFu : 0xFFFFFFFFu;
  // The whole list is checked before anything is stored, so one bad index rejects the call and the
  // old indices stay.
  for (std::uint32_t i : indices)
    if (i >= static_cast<std::uint32_t>(vertexCount_) || i > limit) {
      Log::Error("Mesh \"" + Name() + "\": index " + std::to_string(i) +
                 (i > limit ? " does not fit 16-bit indices" : " is out of range (" +
                                                                   std::to_string(vertexCount_) +
                                                                   " vertices)"));
      return false;
    }
  // Assigning a fresh sub-mesh also resets its draw count to -1, so a prefix set earlier with
  // SetDrawCount has to be set again.
  subMeshes_[static_cast<std::size_t>(subMesh)] = {std::move(indices), topology};
  if (calculateBounds) RecalculateBounds();
  Touch(kIndices);
  return true;
}

const std::vector<std::uint32_t>& Mesh::GetIndices(int subMesh) const {
  // The result is a reference, so the empty case needs an object that outlives the call.
  static const std::vector<std::uint32_t> empty;
  if (!readable_ || subMesh < 0 || subMesh >= SubMeshCount()) return empty;
  return subMeshes_[static_cast<std::size_t>(subMesh)].indices;
}

// Ignores readability, because the upload after UploadMeshData(true) still needs the indices. A
// sub-mesh out of range throws std::out_of_range instead of giving an empty list.
const std::vector<std::uint32_t>& Mesh::DeviceIndices(int subMesh) const {
  return subMeshes_.at(static_cast<std::size_t>(subMesh)).indices;
}

MeshTopology Mesh::GetTopology(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return MeshTopology::Triangles;
  return subMeshes_[static_cast<std::size_t>(subMesh)].topology;
}

// Takes in all vertices, including those no index refers to.
void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  Vec3 lo = vertices_[0], hi = vertices_[0];
  for (const Vec3& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  std::vector<Vec3> normals(vertices_.size(), Vec3(0.0f));
  for (const SubMesh& s : subMeshes_) {
    if (s.topology != MeshTopology::Triangles) continue;
    for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
      const std::uint32_t a = s.indices[t], b = s.indices[t + 1], c = s.indices[t + 2];
      // Clockwise triangles face the viewer in a left-handed world: (b - a) x (c - a) points out.
      Vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      normals[a] += n;
      normals[b] += n;
      normals[c] += n;
    }
  }
  for (Vec3& n : normals) {
    float len = glm::length(n);
    // Vertices of no triangle, or whose normals cancel out, get a zero normal instead of a
    // division by zero.
    n = len > 1e-20f ? n / len : Vec3(0.0f);
  }
  normals_ = std::move(normals);
  Touch(kNormals);
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  if (markNoLongerReadable) readable_ = false;
  // Adds no change flags but raises the version, so the device visits the mesh again.
  Touch(0);
}

// Meant to follow the upload, as the device reads these same arrays. The vertex count and
// topologies stay available afterwards.
void Mesh::ReleaseCpuDataIfUnreadable() {
  if (readable_) return;
  vertices_ = {};
  normals_ = {};
  uvs_ = {};
  colors_ = {};
  tangents_ = {};
  for (auto& s : subMeshes_) s.indices = {};
}

// Empties the data and makes the mesh readable again so it can be refilled. Sub-mesh count,
// topologies, draw counts, index format and bounds are kept.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uvs_.clear();
  colors_.clear();
  tangents_.clear();
  vertexCount_ = 0;
  for (auto& s : subMeshes_) s.indices.clear();
  readable_ = true;
  Touch(kEverything);
}

}  // namespace kelvaron
