#include "engine/mesh_import.hpp"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "core/file_read.hpp"
#include "core/isolated_call.hpp"

namespace kelvaron {
namespace {

Failure FailFor(const std::filesystem::path& path, const std::string& why) {
  return Fail(path.string() + ": " + why);
}

// Opens files by reading them whole into memory. The importer's binary PLY reader seeks its file
// in small steps, and every seek of a buffered C file is a system call: reading a 3 MB scan took
// minutes that way, and takes milliseconds from memory. Only regular files open: a material
// library or buffer named after a folder or a device is missing to the importer, not a file
// of 2^63 bytes.
class WholeFileIOSystem : public Assimp::DefaultIOSystem {
 public:
  bool Exists(const char* file) const override { return IsRegularFile(file); }
  Assimp::IOStream* Open(const char* file, const char* mode) override {
    (void)mode;
    auto bytes = ReadRegularFile(file);
    if (!bytes) return nullptr;
    auto* buffer = new std::uint8_t[bytes->size() + 1];
    std::memcpy(buffer, bytes->data(), bytes->size());
    return new Assimp::MemoryIOStream(buffer, bytes->size(), true);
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

// A PLY file's header, checked line by line and against the file's size before the importer
// sees it: the importer loops for ever on a header cut short or garbled, aborts on some, and
// allocates whatever counts a header claims. Empty when it is sound.
std::string CheckPly(const std::string& bytes) {
  const std::size_t end = bytes.find("\nend_header");
  if (end == std::string::npos || end > 65536) return "the PLY header is cut short (no end_header)";
  std::size_t body = bytes.find('\n', end + 1);
  if (body == std::string::npos) return "the PLY header is cut short (no end_header)";
  ++body;
  const std::string last = bytes.substr(end + 1, body - end - 2);
  if (last.find_first_not_of(" \t\r", 10) != std::string::npos)
    return "the PLY header has a bad end_header line";
  std::istringstream header(bytes.substr(0, end));
  std::string line, format;
  // Fewest bytes (binary) or lines (ascii) the declared elements need.
  double need = 0.0, elementSize = 0.0, count = 0.0;
  bool inElement = false;
  auto close = [&] { need += count * elementSize; };
  auto bad = [&](const std::string& what) {
    std::string quoted = line.substr(0, 80);
    for (char& c : quoted)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
    return "the PLY header has " + what + " \"" + quoted + "\"";
  };
  for (int n = 0; std::getline(header, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word, extra;
    words >> word;
    if (n == 0) {
      if (line != "ply") return bad("a bad first line");
    } else if (word.empty() || word == "comment" || word == "obj_info") {
    } else if (word == "format") {
      std::string version;
      words >> format >> version;
      if ((format != "ascii" && format != "binary_little_endian" && format != "binary_big_endian") ||
          version != "1.0" || (words >> extra))
        return bad("a bad format line");
    } else if (word == "element") {
      close();
      std::string name;
      words >> name >> count;
      if (!words || count < 0 || count != std::floor(count) || (words >> extra))
        return bad("a bad element line");
      elementSize = format == "ascii" ? 1.0 : 0.0;
      inElement = true;
    } else if (word == "property") {
      std::string type, countType, itemType, name;
      words >> type;
      if (type == "list") {
        words >> countType >> itemType >> name;
        if (PlyTypeSize(countType) == 0 || PlyTypeSize(itemType) == 0) return bad("a bad property line");
        if (format != "ascii") elementSize += double(PlyTypeSize(countType));  // at least its count
      } else {
        words >> name;
        if (PlyTypeSize(type) == 0) return bad("a bad property line");
        if (format != "ascii") elementSize += double(PlyTypeSize(type));
      }
      if (!inElement || name.empty() || (words >> extra)) return bad("a bad property line");
    } else {
      return bad("a line it does not know:");
    }
  }
  if (format.empty()) return "the PLY header has no format line";
  close();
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

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + std::size_t(k)]);
  return v;
}

// A binary glTF file's header and chunks against its size, before the importer sees it (it has
// hung on a 49-byte file with a garbled header). Empty when they are sound.
std::string CheckGlb(const std::string& bytes) {
  if (bytes.size() < 20) return "the binary glTF file is cut short (" + std::to_string(bytes.size()) + " bytes)";
  const std::uint32_t version = Le32(bytes, 4), length = Le32(bytes, 8);
  if (version != 1 && version != 2) return "binary glTF version " + std::to_string(version) + " is not 1 or 2";
  if (length != bytes.size())
    return "the binary glTF header gives " + std::to_string(length) + " bytes, the file has " +
           std::to_string(bytes.size());
  // Version 1: one JSON content block; version 2: chunks, the first of them JSON.
  std::size_t at = 12;
  for (int chunk = 0; at < bytes.size(); ++chunk) {
    if (bytes.size() - at < 8) return "binary glTF chunk " + std::to_string(chunk) + " is cut short";
    const std::uint32_t size = Le32(bytes, at), type = Le32(bytes, at + 4);
    if (size > bytes.size() - at - 8)
      return "binary glTF chunk " + std::to_string(chunk) + " claims " + std::to_string(size) +
             " bytes, more than the file holds";
    if (chunk == 0 && type != (version == 2 ? 0x4E4F534Au : 0u))  // "JSON", or content format 0
      return "binary glTF chunk 0 is not JSON";
    if (version == 1) break;  // the binary body follows without a chunk header
    at += 8 + std::size_t(size);
  }
  return {};
}

bool Finite(const aiVector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The import itself, in this process: the importer and the checks of what it made.
Result<ImportedMesh> ImportUntrusted(const std::filesystem::path& path, const MeshImportOptions& limits) {
  Assimp::Importer importer;
  importer.SetIOHandler(new WholeFileIOSystem);  // the importer owns and deletes it
  // Points and lines are no surface: the sort step drops them.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  const unsigned flags = aiProcess_Triangulate | aiProcess_SortByPType |
                         aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure;
  const aiScene* scene = importer.ReadFile(path.string(), flags);
  if (!scene) {
    const std::string why = importer.GetErrorString();
    return FailFor(path, "cannot import the mesh: " + (why.empty() ? std::string("unknown format") : why));
  }

  ImportedMesh out;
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
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
      const aiVector3D& p = mesh->mVertices[i];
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
    indices.reserve(std::size_t(mesh->mNumFaces) * 3);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;  // triangulation leaves only points and lines else
      for (unsigned k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= mesh->mNumVertices)
          return FailFor(path, "face " + std::to_string(f) + " of mesh " + std::to_string(m) +
                                   " refers to a missing vertex");
        indices.push_back(base + face.mIndices[k]);
      }
    }
    if (!indices.empty()) out.subMeshes.push_back(std::move(indices));
  }
  if (out.subMeshes.empty()) return FailFor(path, "the file holds no triangles");
  return out;
}

// The mesh as bytes, to come back from the child process that imports it, and back.
template <typename T>
void Put(std::string& out, const std::vector<T>& items) {
  const std::uint64_t n = items.size();
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
  if (!items.empty()) out.append(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T));
}
template <typename T>
bool Take(const std::string& in, std::size_t& at, std::vector<T>& items) {
  std::uint64_t n = 0;
  if (in.size() - at < sizeof n) return false;
  std::memcpy(&n, in.data() + at, sizeof n);
  at += sizeof n;
  if (n > (in.size() - at) / sizeof(T)) return false;
  items.resize(std::size_t(n));
  if (n > 0) std::memcpy(items.data(), in.data() + at, std::size_t(n) * sizeof(T));
  at += std::size_t(n) * sizeof(T);
  return true;
}

std::string Serialize(const ImportedMesh& mesh) {
  std::string out;
  Put(out, mesh.positions);
  Put(out, mesh.normals);
  Put(out, mesh.uvs);
  Put(out, mesh.colors);
  Put(out, std::vector<std::uint64_t>{mesh.subMeshes.size()});
  for (const auto& s : mesh.subMeshes) Put(out, s);
  return out;
}

std::optional<ImportedMesh> Deserialize(const std::string& in) {
  ImportedMesh mesh;
  std::size_t at = 0;
  std::vector<std::uint64_t> count;
  if (!Take(in, at, mesh.positions) || !Take(in, at, mesh.normals) || !Take(in, at, mesh.uvs) ||
      !Take(in, at, mesh.colors) || !Take(in, at, count) || count.size() != 1 ||
      count[0] > in.size())
    return std::nullopt;
  mesh.subMeshes.resize(std::size_t(count[0]));
  for (auto& s : mesh.subMeshes)
    if (!Take(in, at, s)) return std::nullopt;
  return mesh;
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
  auto bytes = ReadRegularFile(path, limits.maxFileBytes);
  if (!bytes) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return FailFor(path, "no such mesh file");
    return Fail(bytes.Error());
  }
  const std::string why = bytes->rfind("ply", 0) == 0    ? CheckPly(*bytes)
                          : bytes->rfind("glTF", 0) == 0 ? CheckGlb(*bytes)
                                                          : std::string();
  if (!why.empty()) return FailFor(path, why);
  // The importer library is not safe with hostile files (it has crashed, hung and asked for
  // gigabytes on small ones), so it reads them in a child process with bounded memory and time.
  IsolationLimits isolation;
  isolation.memoryBytes = limits.maxMemoryBytes + bytes->size() * limits.memoryPerFileByte;
  isolation.seconds = (limits.maxSeconds + double(bytes->size()) * limits.secondsPerFileByte) *
                      InstrumentedSlowdown();
  auto imported = RunIsolated(
      [&]() -> Result<std::string> {
        auto mesh = ImportUntrusted(path, limits);
        if (!mesh) return Fail(mesh.Error());
        return Serialize(*mesh);
      },
      isolation);
  if (!imported) {
    const std::string& failure = imported.Error();
    // The child's own failures already name the file.
    if (failure.rfind(path.string() + ":", 0) == 0) return Fail(failure);
    return FailFor(path, "cannot import the mesh: the importer " + failure);
  }
  auto mesh = Deserialize(*imported);
  if (!mesh) return FailFor(path, "cannot import the mesh: the importer's result is damaged");
  return std::move(*mesh);
}

}  // namespace kelvaron
