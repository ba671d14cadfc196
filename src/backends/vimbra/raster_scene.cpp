/*
 * Translates a world into the scene description that a sensor rasteriser takes. Materials,
 * surfaces and lights are each converted in one pass that adds one entry per source entry, so
 * indices carry over unchanged. Small helpers map the enums and reduce each shape's own size
 * fields to one half-extent vector.
 */
#include "backends/vimbra/raster_scene.hpp"

#include <map>

namespace kelvaron::vimbra {
namespace {

RasterShape ShapeOf(ShapeType type) {
  switch (type) {
    case ShapeType::Box: return RasterShape::Box;
    case ShapeType::Plane: return RasterShape::Plane;
    case ShapeType::Sphere: return RasterShape::Sphere;
    case ShapeType::Cylinder: return RasterShape::Cylinder;
    case ShapeType::Mesh: return RasterShape::Mesh;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new shape is not handled.
  return RasterShape::Box;
}

RasterPattern PatternOf(SurfacePattern pattern) {
  switch (pattern) {
    case SurfacePattern::Solid: return RasterPattern::Solid;
    case SurfacePattern::Checker: return RasterPattern::Checker;
    case SurfacePattern::Stripes: return RasterPattern::Stripes;
    case SurfacePattern::Noise: return RasterPattern::Noise;
    case SurfacePattern::Wood: return RasterPattern::Wood;
  }
  return RasterPattern::Solid;
}

// The shape's extents as the ray caster holds them (world_tracer.cpp).
Vec3 HalfOf(const Surface& s) {
  // Each shape keeps its size in different fields: a cylinder of radius 0.3 and height 1 becomes
  // (0.3, 0.5, 0.3). A mesh gets zero, as its extent lies in its vertices.
  switch (s.type) {
    case ShapeType::Box: return s.size * 0.5f;
    case ShapeType::Plane: return Vec3(s.size.x * 0.5f, 0.0f, s.size.z * 0.5f);
    case ShapeType::Sphere: return Vec3(s.radius);
    case ShapeType::Cylinder: return Vec3(s.radius, s.height * 0.5f, s.radius);
    case ShapeType::Mesh: return Vec3(0.0f);
  }
  return Vec3(0.0f);
}

}  // namespace

RasterScene RasterSceneOf(const World& world) {
  RasterScene scene;
  scene.ambient = world.ambient;
  scene.background = world.background;
  // Materials that share a texture share its copy.
  std::map<const TextureImage*, std::shared_ptr<const RasterTexture>> textures;
  for (const SurfaceMaterial& m : world.materials) {
    RasterMaterial r;
    r.color = m.color;
    r.color2 = m.color2;
    r.pattern = PatternOf(m.pattern);
    r.scale = m.scale;
    r.amount = m.amount;
    r.specular = m.specular;
    r.shininess = m.shininess;
    r.textureScale = m.textureScale;
    if (m.texture) {
      // The first lookup inserts a null entry, which is filled in place through the reference;
      // later materials with the same texture pointer find it set and skip the copy.
      auto& texture = textures[m.texture.get()];
      if (!texture) {
        auto t = std::make_shared<RasterTexture>();
        t->width = m.texture->width;
        t->height = m.texture->height;
        t->texels = m.texture->texels;
        t->mean = m.texture->mean;
        texture = std::move(t);
      }
      r.texture = texture;
    }
    scene.materials.push_back(std::move(r));
  }
  for (const Surface& s : world.surfaces) {
    RasterSurface r;
    r.shape = ShapeOf(s.type);
    r.pose = s.pose;
    r.half = HalfOf(s);
    if (s.type == ShapeType::Mesh) {
      r.vertices = s.vertices;
      r.triangles = s.triangles;
      r.colors = s.colors;
    }
    // Copied without remapping, which holds only while the loop above adds exactly one entry per
    // world material.
    r.material = s.material;
    scene.surfaces.push_back(std::move(r));
  }
  for (const Light& l : world.lights) {
    RasterLight r;
    r.directional = l.type == Light::Type::Directional;
    r.position = l.position;
    r.direction = l.direction;
    r.color = l.color;
    r.intensity = l.intensity;
    r.range = l.range;
    scene.lights.push_back(r);
  }
  return scene;
}

}  // namespace kelvaron::vimbra
