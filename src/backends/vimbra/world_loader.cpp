/*
 * Turns the JSON text of a world into a World, or into a failed Result whose message names the
 * source, the JSON pointer and the object of the first problem found. LoadWorld chooses a file,
 * LoadWorldFile reads its text, and ParseWorld parses that and runs a Reader over the document.
 * The Reader works through the sections and carries a Place down with the values, for its
 * messages. A failed check throws LoadError, which ParseWorld catches, so a half-read world never
 * gets out. Materials have to be read before surfaces, because surfaces name their material and
 * store its index.
 */
#include "backends/vimbra/world_loader.hpp"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "backends/vimbra/texture_image.hpp"
#include "backends/vimbra/tum_frame.hpp"
#include "core/asset_root.hpp"
#include "core/file_read.hpp"
#include "core/math_ops.hpp"
#include "engine/json_file.hpp"
#include "engine/mesh_import.hpp"

namespace kelvaron::vimbra {
namespace {

using Json = nlohmann::json;

// Thrown inside the loader only, caught by ParseWorld and turned into a failed Result.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Keys come from the document and may hold a slash, which separates levels in a JSON pointer, so
// each key goes through here before it is joined to one.
std::string EscapePointerToken(const std::string& token) {
  return json::PointerToken(token);
}

// A place in the document: the JSON pointer and, when known, the object it belongs to.
struct Place {
  // Empty for the whole document; Reader::Fail shows that as "/".
  std::string pointer;
  std::string owner;  // e.g. surface "table"

  // Key and Index go one level down and keep the owner, so a bad number deep in a surface still
  // names that surface: /surfaces/2/size/1 (surface "table").
  Place Key(const std::string& key) const {
    return {pointer + "/" + EscapePointerToken(key), owner};
  }
  Place Index(std::size_t i) const { return {pointer + "/" + std::to_string(i), owner}; }
  // Same place with a new owner. In nested groups the innermost surface therefore replaces the
  // group around it in messages.
  Place Owned(std::string what) const { return {pointer, std::move(what)}; }
};

// Reads one document: _materialIndex fills up during Read, and its indices count in the World
// being built there.
class Reader {
 public:
  // `baseDir` may be empty; file names in the world are then looked up under the asset root only.
  Reader(std::string source, std::filesystem::path baseDir)
      : _source(std::move(source)), _baseDir(std::move(baseDir)) {}

  // Never returns, so callers go on after a failed check without an else or a dummy value. A
  // typical message is: room.json: /lights/0/range (light 0): the range must be greater than 0,
  // got -1.
  [[noreturn]] void Fail(const Place& at, const std::string& message) const {
    std::string where = at.pointer.empty() ? std::string("/") : at.pointer;
    if (!at.owner.empty()) where += " (" + at.owner + ")";
    throw LoadError(_source + ": " + where + ": " + message);
  }

  // Only "cameraPath" is required; a section left out keeps the defaults of World.
  World Read(const Json& root) {
    const Place top;
    if (!root.is_object()) Fail(top, "a world is a JSON object");
    // Key checks turn a misspelt optional key into an error; otherwise it would silently leave the
    // default in place.
    CheckKeys(root, top,
              {"name", "ambient", "background", "materials", "surfaces", "lights", "cameraPath",
               "sensor", "credit"});
    World world;
    world.source = _source;
    world.name = root.contains("name") ? String(root["name"], top.Key("name")) : std::string();
    if (root.contains("credit")) world.credit = String(root["credit"], top.Key("credit"));
    if (root.contains("ambient")) world.ambient = Colour(root["ambient"], top.Key("ambient"));
    if (root.contains("background"))
      world.background = Colour(root["background"], top.Key("background"));
    // Called even when the document has no "materials", because it also puts the default material
    // at index 0.
    ReadMaterials(root, top, world);
    if (root.contains("surfaces")) {
      const Place at = top.Key("surfaces");
      // Surfaces at the top level have no group around them, so they start from the default pose.
      ReadSurfaceList(root["surfaces"], at, Pose{}, world);
    }
    if (root.contains("lights")) ReadLights(root["lights"], top.Key("lights"), world);
    ReadCameraPath(root, top, world);
    ReadSensorProfileName(root, top, world);
    return world;
  }

 private:
  // ---- Values -------------------------------------------------------------------------------

  void CheckKeys(const Json& obj, const Place& at,
                 std::initializer_list<const char*> allowed) const {
    // `obj` must already be known to be an object, as key() throws an exception of the JSON
    // library's own on an array's iterator, and ParseWorld catches LoadError only. Keys are
    // visited in sorted order, so the unknown key reported is the first by name, not by position
    // in the text.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool known = false;
      for (const char* key : allowed) known = known || it.key() == key;
      if (!known) Fail(at.Key(it.key()), "unknown key \"" + it.key() + "\"");
    }
  }

  // Hands `v` back so that a caller can check and bind it in one statement; `what` begins the
  // message.
  const Json& Object(const Json& v, const Place& at, const char* what) const {
    if (!v.is_object()) Fail(at, std::string(what) + " must be a JSON object");
    return v;
  }

  const Json& Array(const Json& v, const Place& at) const {
    if (!v.is_array()) Fail(at, "expected an array");
    return v;
  }

  // Being a JSON number is not enough: 1e300 is one, but lies far beyond the largest float, about
  // 3.4e38.
  float Number(const Json& v, const Place& at) const {
    if (!v.is_number()) Fail(at, "expected a number");
    float f = 0.0f;
    if (!json::ReadFloat(v, f)) Fail(at, "expected a number a float can hold, got " + v.dump());
    return f;
  }

  float Positive(const Json& v, const Place& at, const char* what) const {
    const float f = Number(v, at);
    // Written as a negation so that a NaN would be refused as well, since every comparison with
    // NaN is false.
    if (!(f > 0.0f)) Fail(at, std::string(what) + " must be greater than 0, got " + Show(f));
    return f;
  }

  // Both ends belong to the range.
  float InRange(const Json& v, const Place& at, float lo, float hi) const {
    const float f = Number(v, at);
    if (f < lo || f > hi)
      Fail(at, "must lie in " + Show(lo) + ".." + Show(hi) + ", got " + Show(f));
    return f;
  }

  bool Bool(const Json& v, const Place& at) const {
    if (!v.is_boolean()) Fail(at, "expected true or false");
    return v.get<bool>();
  }

  // An empty string passes; a caller that needs text has to check for it, as ReadSensorProfileName
  // does.
  std::string String(const Json& v, const Place& at) const {
    if (!v.is_string()) Fail(at, "expected a string");
    return v.get<std::string>();
  }

  Vec3 Vector3(const Json& v, const Place& at) const {
    if (!v.is_array() || v.size() != 3) Fail(at, "expected an array of 3 numbers");
    return {Number(v[0], at.Index(0)), Number(v[1], at.Index(1)), Number(v[2], at.Index(2))};
  }

  Vec3 Colour(const Json& v, const Place& at) const {
    const Vec3 c = Vector3(v, at);
    // Checked before the power below, which would give NaN for a negative component. 0 and 1 stay
    // as they are, while 0.5 becomes about 0.218.
    for (int i = 0; i < 3; ++i)
      if (c[i] < 0.0f || c[i] > 1.0f) Fail(at.Index(std::size_t(i)), "colours lie in 0..1");
    // Files give display colours; shading works on linear albedo.
    return glm::pow(c, Vec3(2.2f));
  }

  // Streams print up to six significant digits without trailing zeros, so the limits 1e-4f and
  // 1e4f appear as 0.0001 and 10000.
  static std::string Show(float f) {
    std::ostringstream s;
    s << f;
    return s.str();
  }

  // Position and rotation of an object; "rotation" (Euler angles) or "lookAt" (+Z towards a
  // point, with an optional "up").
  Pose ReadPose(const Json& obj, const Place& at) const {
    Pose pose;
    // Read ahead of "lookAt", whose viewing direction is measured from this position.
    if (obj.contains("position")) pose.position = Vector3(obj["position"], at.Key("position"));
    const bool hasRotation = obj.contains("rotation");
    const bool hasLookAt = obj.contains("lookAt");
    if (hasRotation && hasLookAt) Fail(at, "give either \"rotation\" or \"lookAt\", not both");
    if (obj.contains("up") && !hasLookAt) Fail(at.Key("up"), "\"up\" belongs to \"lookAt\"");
    if (hasRotation) pose.rotation = math::Euler(Vector3(obj["rotation"], at.Key("rotation")));
    if (hasLookAt) {
      // Inside a group the target is in the group's coordinates, like the position: ReadSurface
      // applies the parent's pose only after this method returns.
      const Vec3 target = Vector3(obj["lookAt"], at.Key("lookAt"));
      const Vec3 up = obj.contains("up") ? Vector3(obj["up"], at.Key("up")) : Vec3(0, 1, 0);
      // Points closer together than a micrometre give no usable direction.
      const Vec3 forward = target - pose.position;
      if (glm::length(forward) < 1e-6f)
        Fail(at.Key("lookAt"), "the point to look at is the position itself");
      // The cross product's length is |forward| |up| sin(angle), so scaling the limit by |forward|
      // makes the test independent of the distance; a zero "up" fails too. The default up is also
      // tested: from (0, 2, 0) looking at (0, 0, 0), forward is (0, -2, 0), the product is 0 and
      // the file has to give an "up" such as [0, 0, 1].
      if (glm::length(glm::cross(forward, up)) < 1e-6f * glm::length(forward))
        Fail(at.Key("up"), "\"up\" must not be parallel to the viewing direction");
      pose.rotation = math::LookRotation(forward, up);
    }
    return pose;
  }

  // ---- Materials ----------------------------------------------------------------------------

  void ReadMaterials(const Json& root, const Place& top, World& world) {
    // Index 0 must exist in every world, because MaterialRef returns it for surfaces that name no
    // material.
    SurfaceMaterial fallback;
    fallback.name = "default";
    world.materials.push_back(fallback);
    _materialIndex["default"] = 0;
    if (!root.contains("materials")) return;
    const Place at = top.Key("materials");
    const Json& list = Object(root["materials"], at, "\"materials\"");
    for (auto it = list.begin(); it != list.end(); ++it) {
      const Place m = at.Key(it.key()).Owned("material \"" + it.key() + "\"");
      SurfaceMaterial material = ReadMaterial(it.value(), m);
      material.name = it.key();
      auto found = _materialIndex.find(it.key());
      // The parsed object holds each key once, so only "default" can be found here. Overwriting
      // its slot keeps index 0, and surfaces without a "material" then take the redefined one.
      if (found != _materialIndex.end()) {
        world.materials[std::size_t(found->second)] = material;  // "default" may be redefined
      } else {
        // The size before the push is the index the new material gets.
        _materialIndex[it.key()] = int(world.materials.size());
        world.materials.push_back(material);
      }
    }
  }

  SurfaceMaterial ReadMaterial(const Json& v, const Place& at) const {
    Object(v, at, "a material");
    CheckKeys(v, at,
              {"color", "color2", "pattern", "scale", "amount", "specular", "shininess", "texture",
               "textureScale"});
    SurfaceMaterial m;
    if (v.contains("color")) m.color = Colour(v["color"], at.Key("color"));
    // Follows "color" so that the second colour defaults to half of the one just read, in linear
    // terms. With neither key given it is 0.7 * 0.5 = 0.35, not the 0.3 that SurfaceMaterial
    // starts with.
    m.color2 = m.color * 0.5f;
    if (v.contains("color2")) m.color2 = Colour(v["color2"], at.Key("color2"));
    if (v.contains("pattern")) {
      static const std::map<std::string, SurfacePattern> kPatterns = {
          {"solid", SurfacePattern::Solid},
          {"checker", SurfacePattern::Checker},
          {"stripes", SurfacePattern::Stripes},
          {"noise", SurfacePattern::Noise},
          {"wood", SurfacePattern::Wood}};
      const std::string name = String(v["pattern"], at.Key("pattern"));
      auto found = kPatterns.find(name);
      if (found == kPatterns.end())
        Fail(at.Key("pattern"),
             "unknown pattern \"" + name + "\" (solid, checker, stripes, noise or wood)");
      m.pattern = found->second;
    }
    // Pattern and texture periods from a tenth of a millimetre to ten kilometres: finer ones
    // only shade as their average, and their arithmetic would overflow.
    if (v.contains("scale")) m.scale = InRange(v["scale"], at.Key("scale"), 1e-4f, 1e4f);
    if (v.contains("amount")) m.amount = InRange(v["amount"], at.Key("amount"), 0, 1);
    if (v.contains("specular")) m.specular = InRange(v["specular"], at.Key("specular"), 0, 1);
    if (v.contains("shininess"))
      m.shininess = Positive(v["shininess"], at.Key("shininess"), "the shininess");
    if (v.contains("textureScale"))
      m.textureScale = InRange(v["textureScale"], at.Key("textureScale"), 1e-4f, 1e4f);
    if (v.contains("texture")) m.texture = ReadTexture(v["texture"], at.Key("texture"));
    return m;
  }

  // Loads an image for each material that names one, even if two name the same file. A failure to
  // load is reported at the "texture" key.
  std::shared_ptr<const TextureImage> ReadTexture(const Json& v, const Place& at) const {
    auto image = LoadTextureImage(ResolveAssetPath(String(v, at)));
    if (!image) Fail(at, image.Error());
    return image.Value();
  }

  // Turns a material's name into its index in World::materials. Names must match exactly, and an
  // unknown one is an error instead of falling back to the default.
  int MaterialRef(const Json& obj, const Place& at) const {
    if (!obj.contains("material")) return 0;
    const std::string name = String(obj["material"], at.Key("material"));
    auto found = _materialIndex.find(name);
    if (found == _materialIndex.end())
      Fail(at.Key("material"), "no material named \"" + name + "\"");
    return found->second;
  }

  // ---- Surfaces -----------------------------------------------------------------------------

  void ReadSurfaceList(const Json& list, const Place& at, const Pose& parent, World& world) {
    // Surfaces are appended depth first in document order, so a group's members take the place of
    // the group in World::surfaces.
    Array(list, at);
    for (std::size_t i = 0; i < list.size(); ++i) ReadSurface(list[i], at.Index(i), parent, world);
  }

  // Reads one entry, and through ReadSurfaceList calls itself for the members of a group. `parent`
  // is the pose of the enclosing group in the world; `at` is a copy, so the owner set here does
  // not reach the caller.
  void ReadSurface(const Json& v, Place at, const Pose& parent, World& world) {
    Object(v, at, "a surface");
    std::string name = v.contains("name") ? String(v["name"], at.Key("name")) : std::string();
    // Set as early as the name is known, so that the messages from here on can tell which surface
    // they mean.
    at = at.Owned(name.empty() ? std::string("unnamed surface") : "surface \"" + name + "\"");
    if (!v.contains("type")) Fail(at, "missing \"type\"");
    const std::string type = String(v["type"], at.Key("type"));
    const Pose local = ReadPose(v, at);
    // The parent's pose turns and moves the local one: a box at (0, 2, 0) in an unturned group at
    // (1, 0, 0) ends up at (1, 2, 0). Nested groups pass the combined pose down, so each stored
    // surface has its pose in the world.
    const Pose pose{parent.TransformPoint(local.position), parent.rotation * local.rotation};

    // A group adds no surface of its own and leaves before the material is read. Its key list has
    // no "material", so members cannot inherit one.
    if (type == "group") {
      CheckKeys(v, at, {"name", "type", "position", "rotation", "lookAt", "up", "surfaces"});
      if (!v.contains("surfaces")) Fail(at, "a group needs \"surfaces\"");
      ReadSurfaceList(v["surfaces"], at.Key("surfaces"), pose, world);
      return;
    }

    Surface s;
    s.name = name;
    s.pose = pose;
    if (type == "box") {
      // Each type has its own key list, so a "radius" on a box is an error and not ignored.
      CheckKeys(v, at,
                {"name", "type", "position", "rotation", "lookAt", "up", "material", "size"});
      s.type = ShapeType::Box;
      s.size = Sizes(v, at, 3);
    } else if (type == "plane") {
      CheckKeys(v, at,
                {"name", "type", "position", "rotation", "lookAt", "up", "material", "size"});
      s.type = ShapeType::Plane;
      s.size = Sizes(v, at, 2);
    } else if (type == "sphere") {
      CheckKeys(v, at,
                {"name", "type", "position", "rotation", "lookAt", "up", "material", "radius"});
      s.type = ShapeType::Sphere;
      s.radius = Required(v, at, "radius");
    } else if (type == "cylinder") {
      CheckKeys(
          v, at,
          {"name", "type", "position", "rotation", "lookAt", "up", "material", "radius", "height"});
      s.type = ShapeType::Cylinder;
      s.radius = Required(v, at, "radius");
      s.height = Required(v, at, "height");
    } else if (type == "mesh") {
      // The list covers both forms of a mesh; ReadMeshFile and ReadMesh each refuse the keys that
      // belong to the other.
      CheckKeys(v, at,
                {"name", "type", "position", "rotation", "lookAt", "up", "material", "vertices",
                 "triangles", "scale", "file", "frame"});
      s.type = ShapeType::Mesh;
      if (v.contains("file"))
        ReadMeshFile(v, at, s);
      else
        ReadMesh(v, at, s);
    } else {
      Fail(at.Key("type"),
           "unknown surface type \"" + type + "\" (box, plane, sphere, cylinder, mesh or group)");
    }
    s.material = MaterialRef(v, at);
    world.surfaces.push_back(std::move(s));
  }

  float Required(const Json& v, const Place& at, const char* key) const {
    if (!v.contains(key)) Fail(at, std::string("missing \"") + key + "\"");
    // The joined text is a temporary that lives until the whole call is over, long enough for the
    // pointer from c_str().
    return Positive(v[key], at.Key(key), (std::string("the ") + key).c_str());
  }

  // Box sizes [x, y, z] or plane sizes [x, z], all greater than 0.
  Vec3 Sizes(const Json& v, const Place& at, int count) const {
    if (!v.contains("size")) Fail(at, "missing \"size\"");
    const Place s = at.Key("size");
    const Json& a = v["size"];
    if (!a.is_array() || int(a.size()) != count)
      Fail(s, "expected an array of " + std::to_string(count) + " sizes");
    Vec3 out(0.0f);
    for (int i = 0; i < count; ++i) {
      const float f = Number(a[std::size_t(i)], s.Index(std::size_t(i)));
      if (!(f > 0.0f)) Fail(s, "every size must be greater than 0, got " + Show(f));
      // The second of two sizes goes to z, since a plane lies in its local x-z plane: [2, 3]
      // becomes (2, 0, 3), with y left at 0. Three sizes keep their order.
      out[count == 2 && i == 1 ? 2 : i] = f;
    }
    return out;
  }

  // A mesh surface from a mesh file, with its vertex colours, turned from the file's frame into
  // the engine's.
  void ReadMeshFile(const Json& v, const Place& at, Surface& s) const {
    if (v.contains("vertices") || v.contains("triangles"))
      Fail(at, "a mesh has either \"file\" or \"vertices\" and \"triangles\", not both");
    const float scale =
        v.contains("scale") ? Positive(v["scale"], at.Key("scale"), "the scale") : 1.0f;
    const MeshFrame frame = ReadMeshFrame(v, at);
    const std::filesystem::path path = ResolveAssetPath(String(v["file"], at.Key("file")));
    auto mesh = ImportMeshFile(path);
    if (!mesh) Fail(at.Key("file"), mesh.Error());
    s.vertices.reserve(mesh->positions.size());
    for (const Vec3& p : mesh->positions) s.vertices.push_back(ToEngineFrame(frame, p) * scale);
    // Points the message at "scale" when the file gives one, as that may be what pushed the vertex
    // out, and at "file" otherwise.
    for (std::size_t i = 0; i < s.vertices.size(); ++i)
      CheckExtent(s.vertices[i], v.contains("scale") ? at.Key("scale") : at.Key("file"), i);
    // Uses the same 2.2 power as Colour, but clamps values outside 0..1 where Colour fails;
    // without the clamp a negative one would become NaN. A file without colours leaves the list
    // empty, which keeps the material's colour.
    for (const Color& c : mesh->colors)
      s.colors.push_back(glm::pow(glm::clamp(Vec3(c.r, c.g, c.b), Vec3(0.0f), Vec3(1.0f)),
                                  Vec3(2.2f)));
    s.triangles.reserve(mesh->TriangleCount());
    // All submeshes are joined into one triangle list. The bound i + 2 < size ignores indices left
    // over at the end: 7 indices give the triangles at 0 and 3, and the seventh is dropped.
    for (const auto& sub : mesh->subMeshes)
      for (std::size_t i = 0; i + 2 < sub.size(); i += 3)
        s.triangles.push_back({int(sub[i]), int(sub[i + 1]), int(sub[i + 2])});
  }

  // The frame a mesh file's coordinates are in: "y-up" (right-handed, +Y up, as OBJ and glTF
  // files are; mirrored in x as the renderer's mesh assets are), "tum" (a TUM RGB-D world frame,
  // tum_frame.hpp) or "engine" (left-handed, +Y up: taken as it is).
  enum class MeshFrame { YUp, Tum, Engine };
  MeshFrame ReadMeshFrame(const Json& v, const Place& at) const {
    if (!v.contains("frame")) return MeshFrame::YUp;
    const std::string name = String(v["frame"], at.Key("frame"));
    if (name == "y-up") return MeshFrame::YUp;
    if (name == "tum") return MeshFrame::Tum;
    if (name == "engine") return MeshFrame::Engine;
    // Ends the function without a return value, which works because Fail does not return.
    Fail(at.Key("frame"), "unknown mesh frame \"" + name + "\" (y-up, tum or engine)");
  }
  static Vec3 ToEngineFrame(MeshFrame frame, const Vec3& p) {
    switch (frame) {
      case MeshFrame::YUp:
        // Mirroring one axis changes right-handed coordinates into left-handed ones: (1, 2, 3)
        // becomes (-1, 2, 3).
        return {-p.x, p.y, p.z};
      case MeshFrame::Tum:
        return TumPointToEngine(p);
      case MeshFrame::Engine:
        break;
    }
    return p;
  }

  // Vertices as scaled, under the limit that mesh files have (mesh_import.hpp), from a file or not.
  void CheckExtent(const Vec3& p, const Place& at, std::size_t index) const {
    // Two numbers that each fit a float can still overflow when multiplied, such as a coordinate
    // of 1e30 with a scale of 1e30.
    const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    // The limit applies to each axis by itself, not to the length of the vector.
    if (finite && std::abs(p.x) <= kMaxMeshExtent && std::abs(p.y) <= kMaxMeshExtent &&
        std::abs(p.z) <= kMaxMeshExtent)
      return;
    std::ostringstream why;
    why << "vertex " << index << " lies at (" << p.x << ", " << p.y << ", " << p.z
        << ") after scaling, farther than " << kMaxMeshExtent << " m from the origin";
    Fail(at, why.str());
  }

  // A file named by a world: relative to the world file's folder, else to the asset root.
  std::filesystem::path ResolveAssetPath(const std::string& name) const {
    // An absolute `name` replaces the folder when joined, so it is used as it stands.
    std::filesystem::path path = _baseDir / name;
    // A file beside the world wins over an asset of the same name. When neither exists, the asset
    // root's path is returned and opening it is left to the caller.
    if (_baseDir.empty() || !std::filesystem::exists(path)) path = AssetRoot() / name;
    return path;
  }

  // Reads a mesh written out in the world file, with its coordinates taken as engine coordinates.
  // Vertices come first, since the triangles' indices are checked against how many there are.
  void ReadMesh(const Json& v, const Place& at, Surface& s) const {
    if (v.contains("frame")) Fail(at.Key("frame"), "\"frame\" belongs to a mesh \"file\"");
    if (!v.contains("vertices") || !v.contains("triangles"))
      Fail(at, "a mesh needs \"vertices\" and \"triangles\" or a \"file\"");
    const float scale =
        v.contains("scale") ? Positive(v["scale"], at.Key("scale"), "the scale") : 1.0f;
    const Place pv = at.Key("vertices");
    const Json& vertices = Array(v["vertices"], pv);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      s.vertices.push_back(Vector3(vertices[i], pv.Index(i)) * scale);
      CheckExtent(s.vertices.back(), pv.Index(i), i);
    }
    const Place pt = at.Key("triangles");
    const Json& triangles = Array(v["triangles"], pt);
    // An empty vertex list needs no check of its own: with at least one triangle required, its
    // first index is already out of range.
    if (triangles.empty()) Fail(pt, "a mesh needs at least one triangle");
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      const Place p = pt.Index(i);
      const Json& t = triangles[i];
      if (!t.is_array() || t.size() != 3) Fail(p, "a triangle is an array of 3 vertex indices");
      std::array<int, 3> tri{};
      for (std::size_t k = 0; k < 3; ++k) {
        // A value written as 1.0 is a floating-point number to the JSON library and is refused
        // here.
        if (!t[k].is_number_integer()) Fail(p.Index(k), "expected a vertex index");
        // Read wider than int so that the range check sees the real value. Cut to 32 bits first,
        // 5000000000 would turn into 705032704 and could pass for a valid index in a huge mesh.
        const long long idx = t[k].get<long long>();
        if (idx < 0 || idx >= static_cast<long long>(s.vertices.size()))
          Fail(p.Index(k), "vertex index " + std::to_string(idx) + " is out of range (" +
                               std::to_string(s.vertices.size()) + " vertices)");
        tri[k] = static_cast<int>(idx);
      }
      const Vec3 a = s.vertices[std::size_t(tri[0])], b = s.vertices[std::size_t(tri[1])],
                 c = s.vertices[std::size_t(tri[2])];
      // The cross product's length is twice the area, in square metres after scaling. A right
      // triangle with legs of 1 mm gives 1e-6 and passes; one that repeats a vertex gives 0 and
      // fails.
      if (glm::length(glm::cross(b - a, c - a)) < 1e-10f) Fail(p, "the triangle has no area");
      s.triangles.push_back(tri);
    }
  }

  // ---- Lights and camera path ----------------------------------------------------------------

  void ReadLights(const Json& list, const Place& at, World& world) const {
    Array(list, at);
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Lights have no name in the file, so their position in the list identifies them in
      // messages.
      const Place p = at.Index(i).Owned("light " + std::to_string(i));
      const Json& v = Object(list[i], p, "a light");
      // Accepts the keys of both light types, so that the branches below can explain a key that
      // does not suit the type.
      CheckKeys(v, p, {"type", "position", "direction", "color", "intensity", "range"});
      Light light;
      // A light without a "type" is a point light.
      const std::string type = v.contains("type") ? String(v["type"], p.Key("type")) : "point";
      if (type == "point") {
        light.type = Light::Type::Point;
        if (v.contains("direction")) Fail(p.Key("direction"), "a point light has no direction");
        if (v.contains("position")) light.position = Vector3(v["position"], p.Key("position"));
        if (v.contains("range")) light.range = Positive(v["range"], p.Key("range"), "the range");
      } else if (type == "directional") {
        light.type = Light::Type::Directional;
        if (v.contains("position")) Fail(p.Key("position"), "a directional light has no position");
        if (v.contains("range")) Fail(p.Key("range"), "a directional light has no range");
        if (v.contains("direction")) {
          const Vec3 d = Vector3(v["direction"], p.Key("direction"));
          // Normalizing a zero vector would divide by zero. A directional light without a
          // "direction" keeps Light's default, straight down.
          if (glm::length(d) < 1e-6f) Fail(p.Key("direction"), "the direction must not be zero");
          light.direction = glm::normalize(d);
        }
      } else {
        Fail(p.Key("type"), "unknown light type \"" + type + "\" (point or directional)");
      }
      if (v.contains("color")) light.color = Colour(v["color"], p.Key("color"));
      if (v.contains("intensity")) {
        light.intensity = Number(v["intensity"], p.Key("intensity"));
        // Zero is allowed and leaves the light in the list.
        if (light.intensity < 0) Fail(p.Key("intensity"), "the intensity must not be negative");
      }
      world.lights.push_back(light);
    }
  }

  // "sensor": the name of a sensor profile (assets/sensors/), or a profile file's path.
  void ReadSensorProfileName(const Json& root, const Place& top, World& world) const {
    if (!root.contains("sensor")) return;
    world.sensorProfile = String(root["sensor"], top.Key("sensor"));
    // An empty name is refused because an empty World::sensorProfile means that the world asks for
    // none.
    if (world.sensorProfile.empty()) Fail(top.Key("sensor"), "names no sensor profile");
  }

  // A recorded camera pose as a TUM ground-truth line gives it: [tx, ty, tz, qx, qy, qz, qw].
  Pose ReadTumPose(const Json& v, const Place& at) const {
    // "tumPose" gives position and rotation together, so another pose key beside it would be
    // ambiguous.
    for (const char* key : {"position", "rotation", "lookAt", "up"})
      if (v.contains(key))
        Fail(at.Key(key), std::string("\"") + key + "\" and \"tumPose\" exclude each other");
    const Place p = at.Key("tumPose");
    const Json& a = v["tumPose"];
    if (!a.is_array() || a.size() != 7)
      Fail(p, "expected [tx, ty, tz, qx, qy, qz, qw], 7 numbers");
    float n[7];
    for (std::size_t i = 0; i < 7; ++i) n[i] = Number(a[i], p.Index(i));
    // Leaves room for components rounded in the text: (0, 0, 0.71, 0.71) has length 1.004 and
    // passes, while (0, 0, 0.7, 0.7) has 0.98995 and just fails the tolerance of 0.01.
    const float norm = std::sqrt(n[3] * n[3] + n[4] * n[4] + n[5] * n[5] + n[6] * n[6]);
    if (std::abs(norm - 1.0f) > 0.01f)
      Fail(p, "the quaternion must be of unit length, got length " + Show(norm));
    return TumPoseToEngine(Vec3(n[0], n[1], n[2]), n[3], n[4], n[5], n[6]);
  }

  // Makes sure that a world read successfully has at least one keyframe, with times that are not
  // negative and strictly increase.
  void ReadCameraPath(const Json& root, const Place& top, World& world) const {
    const Place at = top.Key("cameraPath");
    if (!root.contains("cameraPath")) Fail(top, "missing \"cameraPath\"");
    const Json& path = Object(root["cameraPath"], at, "\"cameraPath\"");
    CheckKeys(path, at, {"loop", "keyframes"});
    if (path.contains("loop")) world.loopCameraPath = Bool(path["loop"], at.Key("loop"));
    const Place pk = at.Key("keyframes");
    if (!path.contains("keyframes")) Fail(at, "missing \"keyframes\"");
    const Json& keys = Array(path["keyframes"], pk);
    if (keys.empty()) Fail(pk, "the camera path has no keyframes");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const Place p = pk.Index(i).Owned("keyframe " + std::to_string(i));
      const Json& v = Object(keys[i], p, "a keyframe");
      CheckKeys(v, p, {"time", "position", "rotation", "lookAt", "up", "tumPose"});
      CameraKeyframe key;
      if (!v.contains("time")) Fail(p, "missing \"time\"");
      key.time = Number(v["time"], p.Key("time"));
      if (key.time < 0) Fail(p.Key("time"), "times must not be negative");
      // The negated comparison refuses equal times as well: 0, 1, 1 fails at the third keyframe.
      // The first time need not be 0.
      if (!world.cameraPath.empty() && !(key.time > world.cameraPath.back().time))
        Fail(p.Key("time"), "keyframe times must increase");
      key.pose = v.contains("tumPose") ? ReadTumPose(v, p) : ReadPose(v, p);
      world.cameraPath.push_back(key);
    }
  }

  // Begins each error message and becomes World::source.
  std::string _source;
  std::filesystem::path _baseDir;
  // Material name to index in World::materials, filled by ReadMaterials and looked up by
  // MaterialRef.
  std::map<std::string, int> _materialIndex;
};

}  // namespace

std::filesystem::path AssetRoot() {
  return DefaultAssetRoot();
}

Result<World> ParseWorld(const std::string& text, const std::string& sourceName,
                         const std::filesystem::path& baseDir) {
  auto root = json::Parse(text, sourceName);
  // Outside Reader, Fail is the free function that makes a failed Result; it does not throw.
  // Syntax errors in the text leave this way, before a Reader exists.
  if (!root) return Fail(root.Error());
  try {
    // The Reader is a temporary, so its material index is gone once the world is returned.
    return Reader(sourceName, baseDir).Read(*root);
  } catch (const LoadError& e) {
    return Fail(e.what());
  }
}

Result<World> LoadWorldFile(const std::filesystem::path& path) {
  auto text = ReadRegularFile(path);
  if (!text) return Fail(text.Error());
  // The folder of the file even when it is named without one ("bare.world.json").
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // Messages show the path as the caller gave it. If no absolute path can be had, the folder may
  // be empty, and ResolveAssetPath then goes straight to the asset root.
  return ParseWorld(*text, path.string(), ec ? path.parent_path() : absolute.parent_path());
}

Result<World> LoadWorld(const std::string& nameOrPath) {
  const std::filesystem::path given(nameOrPath);
  // A plain word is a world's name and anything else a path: "room" means worlds/room.json under
  // the asset root, while "room.json" and "maps/room" are opened exactly as given, with no
  // extension added.
  if (given.has_extension() || given.has_parent_path()) return LoadWorldFile(given);
  const std::filesystem::path file = AssetRoot() / "worlds" / (nameOrPath + ".json");
  // Checked here so that a mistyped name gets a message with both the name and the file looked
  // for.
  if (!std::filesystem::exists(file))
    return Fail(file.string() + ": no world named \"" + nameOrPath + "\"");
  return LoadWorldFile(file);
}

}  // namespace kelvaron::vimbra
