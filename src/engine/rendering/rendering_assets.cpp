// Asset loaders for materials (JSON) and textures (PNG).
//
// A material file:
//   {"shader": "Kelvaron/Lit", "renderQueue": 2000, "keywords": ["FOG_ON"],
//    "properties": {
//      "_Color": [1, 0.5, 0, 1],                 vectors and colours: 2 to 4 numbers
//      "_Glossiness": 0.4,                       floats
//      "_Steps": {"int": 8},
//      "_MainTex": "textures/wood.png",          or {"texture": ..., "scale": [u, v], "offset": [u, v]};
//                                                a ".json" path names a render texture file
//      "_Weights": {"floats": [0.2, 0.6, 0.2]},
//      "_Points": {"vectors": [[0, 0, 0, 1], [1, 0, 0, 1]]},
//      "_Frame": {"matrix": [16 numbers, column by column]}}}
// Textures: 8-bit PNG files become RGBA8 (R8 for grey), 16-bit grey ones R16; row 0 of a texture
// is the image's bottom row.
// Meshes: any file the mesh importer reads (engine/mesh_import.hpp: OBJ, PLY, glTF, ...;
// positions, normals, UVs, vertex colours; one sub-mesh per mesh or material of the file),
// converted from the files' right-handed axes by negating x and reversing the faces' corner order
// (counter-clockwise fronts become the engine's clockwise). 32-bit indices past 65535 vertices.
// A render texture file:
//   {"width": 256, "height": 256, "format": "RGBAHalf", "depthBuffer": false, "mipmaps": false,
//    "filter": "Point", "wrap": "Clamp"}
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/file_read.hpp"
#include "core/image.hpp"
#include "engine/assets.hpp"
#include "engine/json_file.hpp"
#include "engine/mesh_import.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "core/log.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Appends to `out`, and on failure leaves there the numbers read before the bad one, so callers
// pass a fresh vector and drop it. An empty array succeeds.
bool ReadNumbers(const Json& v, std::vector<float>& out) {
  if (!v.is_array()) return false;
  for (const Json& n : v) {
    float f = 0.0f;
    if (!json::ReadFloat(n, f)) return false;
    out.push_back(f);
  }
  return true;
}

// Missing components become 0: [1, 0.5] reads as (1, 0.5, 0, 0), and a colour of three numbers
// gets alpha 0. `out` is untouched on failure.
bool ReadVector(const Json& v, Vec4& out) {
  std::vector<float> n;
  if (!ReadNumbers(v, n) || n.size() < 2 || n.size() > 4) return false;
  out = Vec4(0.0f);
  for (std::size_t i = 0; i < n.size(); ++i) out[static_cast<int>(i)] = n[i];
  return true;
}

// Tries the plain forms first (number, short vector, path) and then the keyed objects, where the
// first key found in the order below decides and the others are ignored. `error` gets only the
// reason; LoadMaterial adds the file and the property.
bool ReadProperty(Assets& assets, Material& m, const std::string& name, const Json& v,
                  std::string& error) {
  if (v.is_number()) {
    float f = 0.0f;
    if (!json::ReadFloat(v, f))
      return error = "expected a number a float can hold, got " + json::Describe(v), false;
    m.SetFloat(name, f);
    return true;
  }
  Vec4 vec;
  // An array of the wrong length or content is not reported here; it falls through to the object
  // test below, which has the message for it.
  if (ReadVector(v, vec)) {
    m.SetVector(name, vec);
    return true;
  }
  // False means only that the value is not a string. A texture that fails to load still counts as
  // read, so the material loads and its remaining properties are applied.
  auto texture = [&](const Json& path) -> bool {
    if (!path.is_string()) return false;
    std::string err;
    const std::string file = path.get<std::string>();
    // Render texture files (JSON) bind the same shared target their other users load.
    std::shared_ptr<Texture> t;
    if (file.ends_with(".json")) t = assets.Load<RenderTexture>(file, &err);
    else t = assets.Load<Texture2D>(file, &err);
    if (!t) {
      // A texture that cannot be had leaves the material visibly wrong (magenta), not the scene
      // unloadable.
      Log::Error("Material \"" + m.Name() + "\": texture " + name + ": " + err +
                 "; drawing the material in magenta");
      m.SetShader(nullptr);
      return true;
    }
    m.SetTexture(name, t);
    return true;
  };
  if (v.is_string()) return texture(v);
  if (!v.is_object()) {
    error = "expected a number, 2 to 4 numbers, a texture path or an object";
    return false;
  }
  // The contains() tests are needed before each lookup: operator[] on a const nlohmann::json must
  // not be given a missing key.
  if (v.contains("int")) {
    const Json& n = v["int"];
    // The unsigned test catches numbers too large for long long, which would wrap:
    // 18446744073709551615 becomes -1 and would pass both range tests. A number written as 8.0 is
    // stored as a float and refused.
    if (!n.is_number_integer() || n.get<long long>() < INT32_MIN || n.get<long long>() > INT32_MAX ||
        (n.is_number_unsigned() && n.get<unsigned long long>() > INT32_MAX))
      return error = "\"int\" needs a whole number that fits 32 bits, got " + json::Describe(n),
             false;
    m.SetInt(name, n.get<int>());
    return true;
  }
  if (v.contains("texture")) {
    if (!texture(v["texture"])) {
      // The lambda sets no message of its own, so the reason is filled in here.
      if (error.empty()) error = "\"texture\" must be a path";
      return false;
    }
    Vec4 st;
    // A malformed scale or offset is skipped without an error and leaves the material's value
    // alone. Only the first two numbers count.
    if (v.contains("scale") && ReadVector(v["scale"], st)) m.SetTextureScale(name, {st.x, st.y});
    if (v.contains("offset") && ReadVector(v["offset"], st)) m.SetTextureOffset(name, {st.x, st.y});
    return true;
  }
  if (v.contains("floats")) {
    std::vector<float> n;
    if (!ReadNumbers(v["floats"], n)) return error = "\"floats\" must be numbers", false;
    m.SetFloatArray(name, std::move(n));
    return true;
  }
  if (v.contains("vectors") && v["vectors"].is_array()) {
    std::vector<Vec4> list;
    for (const Json& item : v["vectors"]) {
      // Reusing `vec` is fine because ReadVector clears all four components before it fills them,
      // so a short item takes nothing from the one before.
      if (!ReadVector(item, vec)) return error = "\"vectors\" must hold 2 to 4 numbers each", false;
      list.push_back(vec);
    }
    m.SetVectorArray(name, std::move(list));
    return true;
  }
  if (v.contains("matrix")) {
    std::vector<float> n;
    if (!ReadNumbers(v["matrix"], n) || n.size() != 16) return error = "\"matrix\" needs 16 numbers", false;
    Mat4 mat;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) mat[c][r] = n[static_cast<std::size_t>(c * 4 + r)];
    m.SetMatrix(name, mat);
    return true;
  }
  error = "unknown property value (use int, texture, floats, vectors or matrix)";
  return false;
}

// Reads a whole JSON file; false with the file and the place named in `error` when it does not
// parse.
bool ReadJsonFile(const fs::path& path, Json& doc, std::string& error) {
  auto read = json::ReadFile(path);
  if (!read) {
    error = read.Error();
    return false;
  }
  doc = std::move(read).Value();
  return true;
}

// An unreadable file, a missing shader name or a bad property gives null with `error` set. An
// unknown shader is only logged, and a bad queue or keyword entry is passed over, so the material
// still loads.
std::shared_ptr<Object> LoadMaterial(Assets& assets, const fs::path& path, std::string& error) {
  Json doc;
  if (!ReadJsonFile(path, doc, error)) return nullptr;
  if (!doc.is_object() || !doc.contains("shader") || !doc["shader"].is_string()) {
    error = path.string() + ": a material needs \"shader\": \"<shader name>\"";
    return nullptr;
  }
  std::string shaderError;
  auto shader = Shader::Find(assets, doc["shader"].get<std::string>(), &shaderError);
  if (!shader)  // drawn with the magenta fallback, so the mistake shows
    Log::Error(path.string() + ": /shader: " + shaderError + "; drawing the material in magenta");
  auto material = std::make_shared<Material>(shader);
  material->SetName(path.stem().string());
  // A queue outside 0 to 5000 is ignored, not clamped: 6000 leaves the material's own queue in
  // place.
  if (doc.contains("renderQueue") && doc["renderQueue"].is_number_integer() &&
      doc["renderQueue"].get<long long>() >= 0 && doc["renderQueue"].get<long long>() <= 5000)
    material->SetRenderQueue(doc["renderQueue"].get<int>());
  if (doc.contains("keywords") && doc["keywords"].is_array())
    for (const Json& k : doc["keywords"])
      if (k.is_string()) material->EnableKeyword(k.get<std::string>());
  if (doc.contains("properties")) {
    const Json& props = doc["properties"];
    if (!props.is_object()) {
      error = path.string() + ": /properties: expected an object of named properties, got " +
              json::Describe(props);
      return nullptr;
    }
    // nlohmann::json keeps object keys sorted, so properties are applied, and the first error
    // found, in key order and not in file order.
    for (auto it = props.begin(); it != props.end(); ++it) {
      std::string why;
      if (!ReadProperty(assets, *material, it.key(), it.value(), why)) {
        // The message leads to the exact spot, ending for instance in: /properties/_Frame:
        // "matrix" needs 16 numbers.
        error = path.string() + ": /properties/" + json::PointerToken(it.key()) + ": " + why;
        return nullptr;
      }
    }
  }
  return material;
}

// Tries the 16-bit reader first and falls back to the 8-bit one when it fails. The first reader's
// error is dropped, so a file neither can read is reported with the 8-bit reader's message.
std::shared_ptr<Object> LoadTexture(Assets&, const fs::path& path, std::string& error) {
  std::shared_ptr<Texture2D> texture;
  if (auto deep = ReadPng16(path.string())) {
    Image16 image = std::move(deep).Value();
    image.FlipRows();
    texture = std::make_shared<Texture2D>(image.width, image.height, TextureFormat::R16, false);
    // The size is in bytes, two for each 16-bit value: a 256 x 256 image passes 131072.
    texture->LoadRawTextureData(image.pixels.data(), image.pixels.size() * 2);
  } else {
    auto read = ReadPng8(path.string());
    if (!read) {
      error = read.Error();
      return nullptr;
    }
    Image8 image = std::move(read).Value();
    if (image.channels != 1 && image.channels != 4) {
      // There is no two or three channel format here, so such images are read again with four
      // channels asked for.
      auto rgba = ReadPng8(path.string(), 4);
      if (!rgba) return error = rgba.Error(), nullptr;
      image = std::move(rgba).Value();
    }
    image.FlipRows();
    const TextureFormat format = image.channels == 1 ? TextureFormat::R8 : TextureFormat::RGBA8;
    texture = std::make_shared<Texture2D>(image.width, image.height, format, false);
    texture->LoadRawTextureData(image.pixels.data(), image.pixels.size());
  }
  texture->SetName(path.stem().string());
  return texture;
}

std::shared_ptr<Object> LoadMeshFile(Assets&, const fs::path& path, std::string& error) {
  if (!IsRegularFile(path)) return error = path.string() + ": not a regular file", nullptr;
  auto file = ImportMeshFile(path);
  if (!file) return error = file.Error(), nullptr;
  // Mirroring x turns the file's right-handed axes into the engine's; it also turns the faces
  // over, so each triangle's corner order is reversed to keep fronts facing the same viewer.
  std::vector<Vec3> positions = std::move(file->positions);
  for (Vec3& p : positions) p.x = -p.x;
  std::vector<Vec3> normals = std::move(file->normals);
  // Normals are mirrored along with the positions, or they would no longer match the surface.
  for (Vec3& n : normals) n.x = -n.x;
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName(path.stem().string());
  if (positions.size() > 0xFFFF) mesh->SetIndexFormat(IndexFormat::UInt32);
  // Taken before the move below empties the vector; the fallback UVs need one entry per vertex.
  const std::size_t count = positions.size();
  mesh->SetVertices(std::move(positions));
  mesh->SetUVs(file->uvs.empty() ? std::vector<Vec2>(count, Vec2(0.0f)) : std::move(file->uvs));
  if (!file->colors.empty()) mesh->SetColors(std::move(file->colors));
  // The sub-meshes must exist before the loop assigns triangles to them by index.
  mesh->SetSubMeshCount(static_cast<int>(file->subMeshes.size()));
  for (std::size_t i = 0; i < file->subMeshes.size(); ++i) {
    std::vector<std::uint32_t>& tris = file->subMeshes[i];
    // Swapping the last two corners turns (0, 1, 2) into (0, 2, 1), which reverses the winding and
    // keeps the first corner. The k + 2 bound keeps an incomplete triangle at the end from being
    // read past.
    for (std::size_t k = 0; k + 2 < tris.size(); k += 3) std::swap(tris[k + 1], tris[k + 2]);
    mesh->SetTriangles(std::move(tris), static_cast<int>(i));
  }
  // This comes last because recalculated normals depend on the mirrored vertices and the reversed
  // triangles set above.
  if (!normals.empty()) mesh->SetNormals(std::move(normals));
  else mesh->RecalculateNormals();
  return mesh;
}

// Names match exactly, case included, so "rgba8" is unknown.
bool ParseFormat(const std::string& name, TextureFormat& out) {
  static const std::pair<const char*, TextureFormat> names[] = {
      {"RGB565", TextureFormat::RGB565},     {"R8", TextureFormat::R8},
      {"R16", TextureFormat::R16},           {"RGBA8", TextureFormat::RGBA8},
      {"RGBAHalf", TextureFormat::RGBAHalf}, {"RGBAFloat", TextureFormat::RGBAFloat},
      {"RFloat", TextureFormat::RFloat},     {"RGFloat", TextureFormat::RGFloat}};
  for (auto& [n, f] : names)
    if (name == n) return out = f, true;
  return false;
}

// Checks the whole description before making the texture, so a bad field gives null and a message.
// Fields other than width and height may be left out.
std::shared_ptr<Object> LoadRenderTexture(Assets&, const fs::path& path, std::string& error) {
  Json doc;
  if (!ReadJsonFile(path, doc, error)) return nullptr;
  // Returns a null pointer constant, which lets a check set the message and leave the loader in
  // one return statement.
  auto fail = [&](const std::string& why) {
    error = path.string() + ": " + why;
    return nullptr;
  };
  // Must come before the value() calls, which throw on anything but an object.
  if (!doc.is_object()) return fail("a render texture file holds an object");
  auto size = [&](const char* key, int& out) {
    // A missing key yields a null value, which fails the integer test like any wrong type. `out`
    // is written only when the number fits.
    const Json& n = doc.value(key, Json());
    const bool fits = n.is_number_integer() &&
                      !(n.is_number_unsigned() && n.get<unsigned long long>() > 16384) &&
                      n.get<long long>() >= 1 && n.get<long long>() <= 16384;
    if (fits) out = n.get<int>();
    return fits;
  };
  int width = 0, height = 0;
  if (!size("width", width) || !size("height", height))
    return fail("a render texture needs an integer \"width\" and \"height\" from 1 to 16384");
  // Stays in force when the file names no format.
  TextureFormat format = TextureFormat::RGBA8;
  if (doc.contains("format") &&
      (!doc["format"].is_string() || !ParseFormat(doc["format"].get<std::string>(), format)))
    return fail("/format: unknown texture format");
  // value() throws when a key is present with a type it cannot convert, so the types of the
  // optional fields are settled here and below before they are read.
  for (const char* key : {"depthBuffer", "mipmaps"})
    if (doc.contains(key) && !doc[key].is_boolean())
      return fail(std::string("/") + key + ": expected true or false, got " +
                  json::Describe(doc[key]));
  for (const char* key : {"filter", "wrap"})
    if (doc.contains(key) && !doc[key].is_string())
      return fail(std::string("/") + key + ": expected a string, got " + json::Describe(doc[key]));
  auto texture = std::make_shared<RenderTexture>(width, height, format,
                                                 doc.value("depthBuffer", true),
                                                 doc.value("mipmaps", false));
  texture->SetName(path.stem().string());
  // Unlike an unknown format, an unknown filter name is no error and means Bilinear; likewise any
  // wrap other than "Repeat" means Clamp.
  const std::string filter = doc.value("filter", std::string("Bilinear"));
  texture->SetFilter(filter == "Point"       ? FilterMode::Point
                     : filter == "Trilinear" ? FilterMode::Trilinear
                                             : FilterMode::Bilinear);
  texture->SetWrap(doc.value("wrap", std::string("Clamp")) == "Repeat" ? WrapMode::Repeat
                                                                       : WrapMode::Clamp);
  return texture;
}

// These constants exist for their initialisers, which register the loaders during static
// initialisation.
const bool kMaterialLoader = Assets::RegisterLoader<Material>(LoadMaterial);
const bool kTextureLoader = Assets::RegisterLoader<Texture2D>(LoadTexture);
// Asking for the base type Texture runs the PNG loader, so a render texture file has to be loaded
// as RenderTexture, as ReadProperty does for ".json" paths.
const bool kTextureBaseLoader = Assets::RegisterLoader<Texture>(LoadTexture);
const bool kMeshLoader = Assets::RegisterLoader<Mesh>(LoadMeshFile);
const bool kRenderTextureLoader = Assets::RegisterLoader<RenderTexture>(LoadRenderTexture);

}  // namespace
}  // namespace kelvaron
