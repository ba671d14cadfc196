#pragma once
// Drawing a simulated world's surfaces as a sensor sees them, on a rasteriser instead of by
// casting one ray per pixel. The desktop AR runtime describes its world once (RasterScene) and
// asks for images of it from sensor poses; a graphics backend provides the rasteriser. Primary
// visibility only: what each pixel sees first, which surface that is, and its shaded colour; the
// runtime adds the sensors' own models (depth noise, holes, the camera's YUV) on the CPU.
//
// Every pixel answers what a ray through its centre would (the runtime's ray caster is the
// reference): pixel (x, y) of a view with intrinsics K looks along
// ((x - cx) / fx, -(y - cy) / fy, 1) in the sensor frame (x right, y up, z forward), with the
// first surface hit at a distance above 1e-4 m. Shapes (boxes, planes, spheres, cylinders) are
// intersected exactly per pixel; meshes are drawn as their triangles, so that pixels on a shared
// edge may go to either neighbour. Images come back row 0 (the image's top) first.
//
// Thread-safe: calls may come from any thread; a rasteriser runs them one at a time.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.hpp"
#include "core/result.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron {

enum class RasterShape { Box, Plane, Sphere, Cylinder, Mesh };
enum class RasterPattern { Solid, Checker, Stripes, Noise, Wood };

// An RGB texture in linear colour, row 0 first, repeating; sampled bilinearly with texel centres
// at (i + 0.5) / size.
struct RasterTexture {
  int width = 0;
  int height = 0;
  std::vector<Vec3> texels;
  Vec3 mean{0.5f};
};

// A surface material with its procedural pattern, as the simulated world's materials are.
struct RasterMaterial {
  Vec3 color{0.7f};
  Vec3 color2{0.3f};
  RasterPattern pattern = RasterPattern::Solid;
  float scale = 0.25f;
  float amount = 0.5f;
  float specular = 0.0f;
  float shininess = 32.0f;
  std::shared_ptr<const RasterTexture> texture;
  float textureScale = 1.0f;
};

// One surface: a shape about its pose (`half`: a box's half extents, a plane's (x, 0, z) halves
// in its local x-z plane, a sphere's radius in x, a cylinder's (radius, half height) about local
// y), or a mesh of local `vertices` with optional linear colours per vertex.
struct RasterSurface {
  RasterShape shape = RasterShape::Box;
  Pose pose;
  Vec3 half{0.5f};
  std::vector<Vec3> vertices;
  std::vector<std::array<int, 3>> triangles;
  std::vector<Vec3> colors;
  int material = 0;  // index into RasterScene::materials
};

struct RasterLight {
  bool directional = false;
  Vec3 position{0.0f};
  Vec3 direction{0, -1, 0};  // the direction a directional light travels
  Vec3 color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
};

struct RasterScene {
  std::vector<RasterMaterial> materials;
  std::vector<RasterSurface> surfaces;
  std::vector<RasterLight> lights;
  Vec3 ambient{0.25f};
  Vec3 background{0.0f};
};

// One view to draw: the sensor's pose (+Z the viewing direction, +Y the image's top) and the
// pixel intrinsics of the image (their ImageDimensions are its size).
struct RasterView {
  Pose pose;
  CameraIntrinsics intrinsics;
  // The focal length (pixels) that sizes a pixel's footprint on a surface, below which pattern
  // detail fades to its average; 0: the intrinsics' own.
  float footprintFocal = 0.0f;
};

// What a depth sensor needs of each pixel.
struct RasterDepthImages {
  int width = 0;
  int height = 0;
  std::vector<float> depth;      // metres along the viewing axis; 0 where nothing is hit
  std::vector<float> facing;     // |cos| of the angle between the ray and the surface normal
  std::vector<float> luminance;  // luminance of the surface's linear albedo
  std::vector<int> surface;      // index into RasterScene::surfaces; -1 where nothing is hit
};

// The camera's colour image: radiance times `exposure`, gamma-encoded (2.2) to 8 bits with
// `noise` levels of sensor noise drawn from `noiseSeed` per pixel and channel.
struct RasterCameraSettings {
  float exposure = 1.0f;
  float noise = 0.0f;
  std::uint32_t noiseSeed = 0;
};

class ISensorRasterizer {
 public:
  virtual ~ISensorRasterizer() = default;
  virtual Result<RasterDepthImages> RenderDepth(const RasterView& view) = 0;
  // RGBA8, alpha 255, tightly packed.
  virtual Result<std::vector<std::uint8_t>> RenderCamera(const RasterView& view,
                                                         const RasterCameraSettings& camera) = 0;
};

// How a simulated sensor finds what each pixel sees: drawn by a rasteriser when one is given and
// can be made for the world (Auto), always by ray casting (RayCast), or by the rasteriser, an
// error when it cannot be made (Raster; ray casting then stands in).
enum class SensorRendering { Auto, RayCast, Raster };
// "auto", "ray-cast", "raster"; false (and `out` unchanged) for any other name.
bool ParseSensorRendering(std::string_view name, SensorRendering& out);

// Makes a rasteriser for one scene, or says why it cannot (no GL context, shaders missing).
using SensorRasterizerFactory =
    std::function<Result<std::unique_ptr<ISensorRasterizer>>(const RasterScene& scene)>;

}  // namespace kelvaron
