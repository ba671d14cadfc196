// Mesh asset files, through the asset loader whatever reads their format. The importer picks its
// reader by the name's extension, so the name follows what the bytes look like: "ply" (ASCII or
// binary), "glTF" (binary glTF), a JSON object (glTF), else OBJ.
#include <cstring>

#include "engine/assets.hpp"
#include "engine/mesh_import.hpp"
#include "engine/rendering/mesh.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

namespace {

const char* Extension(const std::uint8_t* data, std::size_t size) {
  auto starts = [&](const char* magic) {
    return size >= std::strlen(magic) && std::memcmp(data, magic, std::strlen(magic)) == 0;
  };
  if (starts("ply")) return ".ply";
  if (starts("glTF")) return ".glb";
  if (starts("{")) return ".gltf";
  return ".obj";
}

}  // namespace

// The importer runs in a child process of the target (engine/mesh_import.hpp). A single
// allocation past the fuzzer's own limit would make its allocation hook report an out-of-memory
// from inside the child; failing such allocations instead leaves the child's own memory limit
// to end it, as in the program.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LogCapture quiet;
  Assets assets;
  assets.SetRoot(fuzz::Scratch());
  const std::string name = std::string("meshes/fuzz") + Extension(data, size);
  const auto path = fuzz::WriteInput(name, data, size);
  // First within limits well under the fuzzer's own timeout (the defaults allow 20 s, which a
  // hostile file takes in full); a file the importer reads goes through the asset loader too.
  MeshImportOptions limits;
  limits.maxSeconds = 3.0;
  limits.maxMemoryBytes = std::size_t(512) << 20;
  if (ImportMeshFile(path, limits)) (void)assets.Load<Mesh>(name);
  return 0;
}
