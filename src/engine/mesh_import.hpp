#pragma once
// Triangle meshes read from files (PLY, OBJ, glTF/GLB, and whatever else the importer library
// knows), for the renderer's mesh assets and for the simulated worlds' surfaces.
//
// What comes back is the file's own data in the file's own axes and units: no handedness or axis
// conversion happens here (each user knows which frame its files are in). Node transforms of
// scene formats (glTF) are applied, so the result is one flat list of vertices in the file's root
// frame. Polygons become triangles; points and lines are dropped; each mesh of the file is a
// sub-mesh, in file order, with indices into the shared vertex list.
//
// Failures are messages that start with the file's path: it cannot be read, the importer rejects
// it (wrong format, truncated, damaged), it holds no triangles, or it is absurd (more than
// `maxTriangles`, coordinates that are not finite or lie farther than `maxExtent` metres from
// the origin, indices out of range). Only regular files are read, the mesh file and the files it
// names (material libraries, buffers) alike.
//
// The importer library reads the file in a child process (core/isolated_call.hpp) with bounded
// memory and time, so a hostile or damaged file ends in a message ("the importer crashed",
// "needs more than N MiB of memory", "took longer than N s"), never in a crash, a hang or a
// machine out of memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/math.hpp"
#include "core/result.hpp"

namespace kelvaron {

// How far from the origin a surface's vertex may lie, in metres: farther is no place in a room.
inline constexpr float kMaxMeshExtent = 100'000.0f;

struct ImportedMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // per vertex when the file has them, else empty
  std::vector<Vec2> uvs;      // first UV set when the file has one, else empty
  std::vector<Color> colors;  // first vertex colour set as stored (no gamma change), else empty
  std::vector<std::vector<std::uint32_t>> subMeshes;  // triangles, three indices each

  std::size_t TriangleCount() const;
};

struct MeshImportOptions {
  std::size_t maxTriangles = 20'000'000;
  float maxExtent = kMaxMeshExtent;  // metres
  std::size_t maxFileBytes = std::size_t(1) << 30;
  // The importer's memory and time: a base, and as much again for every byte of the file.
  std::size_t maxMemoryBytes = std::size_t(1) << 30;
  std::size_t memoryPerFileByte = 32;
  double maxSeconds = 20.0;
  double secondsPerFileByte = 2e-6;
};

Result<ImportedMesh> ImportMeshFile(const std::filesystem::path& path,
                                    const MeshImportOptions& limits = {});

}  // namespace kelvaron
