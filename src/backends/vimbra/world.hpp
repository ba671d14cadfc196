#pragma once
// A simulated world for the desktop AR runtime: surfaces with materials, lights, and the path
// that the phone's camera follows. Plain data; world_loader.hpp reads it from JSON files and
// world_tracer.hpp casts rays against it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/math.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::vimbra {

// An RGB image sampled as a surface texture, in linear colour.
struct TextureImage {
  int width = 0;
  int height = 0;
  std::vector<Vec3> texels;  // row 0 first
  Vec3 mean{0.5f};           // average texel, shown where texels are finer than a pixel
  // Bilinear, repeating in both directions; (0, 0) is the first texel's corner.
  Vec3 Sample(Vec2 uv) const;
};

enum class SurfacePattern { Solid, Checker, Stripes, Noise, Wood };

struct SurfaceMaterial {
  std::string name;
  Vec3 color{0.7f};   // linear albedo, 0..1
  Vec3 color2{0.3f};  // second colour of the pattern
  SurfacePattern pattern = SurfacePattern::Solid;
  float scale = 0.25f;    // pattern period in metres
  float amount = 0.5f;    // noise and grain strength, 0..1
  float specular = 0.0f;  // highlight strength, 0..1
  float shininess = 32.0f;
  std::shared_ptr<const TextureImage> texture;  // multiplies the colour when set
  float textureScale = 1.0f;                    // metres per texture repeat
};

enum class ShapeType { Box, Plane, Sphere, Cylinder, Mesh };

// One primitive surface. Its pose places the shape's centre; sizes are in the shape's own axes:
// - Box: `size` = full extents along x, y, z.
// - Plane: a rectangle in its local x-z plane, facing local +y (seen from both sides);
//   `size.x` and `size.z` are its extents.
// - Sphere: `radius`.
// - Cylinder: axis along local y, `radius`, `height`, closed by flat caps.
// - Mesh: `vertices` (local) and `triangles` (indices into vertices), optionally `colors`.
struct Surface {
  std::string name;
  ShapeType type = ShapeType::Box;
  Pose pose;
  Vec3 size{1.0f};
  float radius = 0.5f;
  float height = 1.0f;
  std::vector<Vec3> vertices;
  std::vector<std::array<int, 3>> triangles;
  std::vector<Vec3> colors;  // mesh: linear albedo per vertex, replacing the material's colour;
                             // empty when the mesh has none
  int material = 0;  // index into World::materials
};

struct Light {
  enum class Type { Point, Directional };
  Type type = Type::Point;
  Vec3 position{0.0f};       // point lights
  Vec3 direction{0, -1, 0};  // directional lights: the direction the light travels
  Vec3 color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;  // point lights fade out smoothly towards this distance
};

// A pose of the camera at a time. The pose is the view's: +Z the viewing direction, +Y the top
// of the picture (see vimbra_runtime.hpp).
struct CameraKeyframe {
  double time = 0.0;
  Pose pose;
};

struct World {
  std::string name;
  std::string source;  // file it came from, for messages
  std::vector<SurfaceMaterial> materials;
  std::vector<Surface> surfaces;
  std::vector<Light> lights;
  Vec3 ambient{0.25f};
  Vec3 background{0.0f};  // what a ray that hits nothing sees
  std::vector<CameraKeyframe> cameraPath;
  bool loopCameraPath = true;
  std::string sensorProfile;  // the sensor profile the world asks for; empty: the run's choice
  // Attribution its data requires (a scan under a licence that asks for credit); empty: none.
  std::string credit;
};

}  // namespace kelvaron::vimbra
