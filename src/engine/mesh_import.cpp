/*
 * Loads a mesh file in stages: a header check for PLY files, the importer run, then a copy into
 * flat arrays that tests positions and indices on the way. ImportMeshFile drives these in order,
 * and the PLY check has to come first because the importer cannot be trusted with a damaged
 * header. The importer reads through WholeFileIOSystem, so its seeks stay in memory. A failure at
 * any stage returns a message built by FailFor and drops whatever was gathered so far.
 */
#include "engine/mesh_import.hpp"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace kelvaron {
namespace {

Failure FailFor(const std::filesystem::path& path, const std::string& why) {
  return Fail(path.string() + ": " + why);
}

// Opens files by reading them whole into memory. The importer's binary PLY reader seeks its file
// in small steps, and every seek of a buffered C file is a system call: reading a 3 MB scan took
// minutes that way, and takes milliseconds from memory.
class WholeFileIOSystem : public Assimp::DefaultIOSystem {
 public:
  Assimp::IOStream* Open(const char* file, const char* mode) override {
    std::FILE* f = std::fopen(file, "rb");
    if (!f) return nullptr;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // ftell reports failure as -1, which would turn into a huge allocation size once cast to
    // size_t.
    if (size < 0) {
      std::fclose(f);
      return nullptr;
    }
    auto* buffer = new std::uint8_t[std::size_t(size) + 1];
    // The stream is given the count actually read, so a short read never exposes uninitialised
    // bytes of the buffer.
    const std::size_t read = std::fread(buffer, 1, std::size_t(size), f);
    std::fclose(f);
    (void)mode;
    // The final true hands the buffer to the stream, which frees it with delete[], so it has to
    // come from new[]. Close then releases both by deleting the stream.
    return new Assimp::MemoryIOStream(buffer, read, true);
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }
};

// Bytes of one PLY scalar type, or 0 for an unknown one.
std::size_t PlyTypeSize(const std::string& type) {
  static const std::pair<const char*, std::size_t> kSizes[] = {
      {"char", 1},  {"uchar", 1},  {"int8", 1},   {"uint8", 1},   {"short", 2},
      {"ushort", 2}, {"int16", 2}, {"uint16", 2}, {"int", 4},     {"uint", 4},
      {"int32", 4},  {"uint32", 4}, {"float", 4}, {"float32", 4}, {"double", 8},
      {"float64", 8}};
  for (const auto& [name, size] : kSizes)
    if (type == name) return size;
  return 0;
}

// Returns up to three leading bytes. A shorter or unopenable file gives a shorter string, which
// simply fails the comparison with "ply".
std::string ReadHead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, 3);
  return std::string(head, std::size_t(in.gcount()));
}

// Binary mode keeps line endings untouched, so the string's length matches the file's size, which
// CheckPly relies on.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A PLY file's header against its size, before the importer sees it: the importer loops forever
// on a header cut short, and allocates whatever counts a header claims. Empty when it is sound.
std::string CheckPly(const std::string& bytes) {
  const std::size_t end = bytes.find("end_header");
  if (end == std::string::npos || end > 65536) return "the PLY header is cut short (no end_header)";
  // The body starts after the newline that ends the end_header line, not right after the word, so
  // a carriage return before that newline is not counted as data.
  std::size_t body = bytes.find('\n', end);
  if (body == std::string::npos) return "the PLY header is cut short (no end_header)";
  ++body;
  std::istringstream header(bytes.substr(0, end));
  std::string line, format;
  // Fewest bytes (binary) or lines (ascii) the declared elements need.
  double need = 0.0, elementSize = 0.0, count = 0.0;
  // Adds the element just finished to the total, so it runs at each new element line and once more
  // after the loop for the last one. In a binary file, 100 vertices of three floats need 100 * 12
  // = 1200 bytes, and 50 faces with a uchar-counted list need at least 50 * 1, giving 1250. The
  // sums are doubles, so enormous claimed counts do not wrap around to small ones.
  auto close = [&] { need += count * elementSize; };
  while (std::getline(header, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "format") {
      words >> format;
    } else if (word == "element") {
      close();
      std::string name;
      words >> name >> count;
      if (!words || count < 0) return "the PLY header has a bad element line \"" + line + "\"";
      // An ascii element takes one line whatever its properties are, while a binary one starts at
      // 0 and grows with each property line below.
      elementSize = format == "ascii" ? 1.0 : 0.0;
    } else if (word == "property" && format != "ascii") {
      std::string type, countType;
      words >> type;
      if (type == "list") {
        words >> countType;
        elementSize += double(PlyTypeSize(countType));  // a list holds at least its count
      } else {
        // An unknown type adds 0, which only lowers the estimate, so it cannot cause a sound file
        // to be refused here.
        elementSize += double(PlyTypeSize(type));
      }
    }
  }
  close();
  // The extra 1 covers a last line without a newline: "1 2\n3 4" holds one newline but two lines.
  const double have = format == "ascii"
                          ? double(std::count(bytes.begin() + std::ptrdiff_t(body), bytes.end(), '\n')) + 1.0
                          : double(bytes.size() - body);
  if (need > have) {
    std::ostringstream why;
    why << "the file is cut short: its PLY header declares elements needing at least " << need
        << (format == "ascii" ? " lines" : " bytes") << ", and " << have << " follow the header";
    return why.str();
  }
  return {};
}

bool Finite(const aiVector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// ImportMeshFile stores whole triangles only, so the division is exact for its results.
std::size_t ImportedMesh::TriangleCount() const {
  std::size_t n = 0;
  for (const auto& s : subMeshes) n += s.size() / 3;
  return n;
}

Result<ImportedMesh> ImportMeshFile(const std::filesystem::path& path,
                                    const MeshImportOptions& limits) {
  // The error_code overload reports a file system error as false instead of throwing, so missing
  // paths and directories end in the same message.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return FailFor(path, "no such mesh file");

  // The format is recognised by content, not by extension; rfind with position 0 matches only at
  // the very start.
  if (std::string ply = ReadHead(path); ply.rfind("ply", 0) == 0) {
    if (const std::string why = CheckPly(ReadAll(path)); !why.empty()) return FailFor(path, why);
  }

  Assimp::Importer importer;
  importer.SetIOHandler(new WholeFileIOSystem);  // the importer owns and deletes it
  // Points and lines are no surface: the sort step drops them.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  // Sorting by type leaves each mesh with one kind of primitive. Pre-transforming bakes the node
  // matrices into the vertices, which is why the copy below can go straight through mMeshes
  // without walking the node tree.
  const unsigned flags = aiProcess_Triangulate | aiProcess_SortByPType |
                         aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure;
  // The scene belongs to the importer and dies with it, so everything returned is copied out of
  // it.
  const aiScene* scene = importer.ReadFile(path.string(), flags);
  if (!scene) {
    const std::string why = importer.GetErrorString();
    return FailFor(path, "cannot import the mesh: " + (why.empty() ? std::string("unknown format") : why));
  }

  ImportedMesh out;
  // Counting comes before copying, so an oversized file is refused before the output arrays grow.
  // The total runs across meshes: with a limit of 20,000,000, meshes of 12 and 9 million triangles
  // fail at the second.
  std::size_t triangles = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    triangles += mesh->mNumFaces;
    if (triangles > limits.maxTriangles)
      return FailFor(path, "more than " + std::to_string(limits.maxTriangles) +
                               " triangles, which is not a mesh to simulate");
  }
  const bool colors = scene->mNumMeshes > 0 && scene->mMeshes[0]->HasVertexColors(0);
  const bool normals = scene->mNumMeshes > 0 && scene->mMeshes[0]->HasNormals();
  const bool uvs = scene->mNumMeshes > 0 && scene->mMeshes[0]->HasTextureCoords(0);
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh->mNumFaces == 0) continue;
    // Taken before this mesh's vertices are appended, so it is their offset in the shared list. If
    // the first mesh has 100 vertices, index 5 of the second becomes 105.
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
      const aiVector3D& p = mesh->mVertices[i];
      // NaN compares false with every limit and would slip past the extent tests, so it needs the
      // separate Finite test. A coordinate exactly at maxExtent is accepted.
      if (!Finite(p) || std::abs(p.x) > limits.maxExtent || std::abs(p.y) > limits.maxExtent ||
          std::abs(p.z) > limits.maxExtent)
        return FailFor(path, "vertex " + std::to_string(i) + " of mesh " + std::to_string(m) +
                                 " lies at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                                 ", " + std::to_string(p.z) + "), not a place in a room");
      out.positions.emplace_back(p.x, p.y, p.z);
      // Attributes that only some meshes of a file carry get neutral values on the others.
      if (normals) {
        const aiVector3D n = mesh->HasNormals() ? mesh->mNormals[i] : aiVector3D(0, 0, 0);
        out.normals.emplace_back(n.x, n.y, n.z);
      }
      if (uvs) {
        const aiVector3D t = mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0][i] : aiVector3D();
        out.uvs.emplace_back(t.x, t.y);
      }
      if (colors) {
        const aiColor4D c = mesh->HasVertexColors(0) ? mesh->mColors[0][i] : aiColor4D(1, 1, 1, 1);
        out.colors.emplace_back(c.r, c.g, c.b, c.a);
      }
    }
    std::vector<std::uint32_t> indices;
    // The cast comes before the multiplication so that the product is not computed in 32 bits.
    indices.reserve(std::size_t(mesh->mNumFaces) * 3);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;  // triangulation leaves only points and lines else
      for (unsigned k = 0; k < 3; ++k) {
        // Checked against this mesh's own vertex count before the offset is added; otherwise a bad
        // index could land on another mesh's vertices and go unnoticed.
        if (face.mIndices[k] >= mesh->mNumVertices)
          return FailFor(path, "face " + std::to_string(f) + " of mesh " + std::to_string(m) +
                                   " refers to a missing vertex");
        indices.push_back(base + face.mIndices[k]);
      }
    }
    // Meshes without triangles add no entry, so a sub-mesh's position can differ from its mesh
    // number in the file.
    if (!indices.empty()) out.subMeshes.push_back(std::move(indices));
  }
  if (out.subMeshes.empty()) return FailFor(path, "the file holds no triangles");
  return out;
}

}  // namespace kelvaron
