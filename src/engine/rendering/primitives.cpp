#include "engine/rendering/primitives.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/rendering/mesh.hpp"

namespace kelvaron {
namespace {

struct Builder {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  std::vector<std::uint32_t> indices;

  std::uint32_t Add(Vec3 p, Vec3 n, Vec2 uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(positions.size() - 1);
  }
  // A grid of (cols + 1) x (rows + 1) vertices at origin + u * s + v * t for s, t in 0..1, whose
  // triangles face `normal` (u, v and normal form the clockwise order).
  void Grid(Vec3 origin, Vec3 u, Vec3 v, Vec3 normal, int cols, int rows) {
    const auto base = static_cast<std::uint32_t>(positions.size());
    for (int j = 0; j <= rows; ++j)
      for (int i = 0; i <= cols; ++i) {
        const float s = static_cast<float>(i) / cols, t = static_cast<float>(j) / rows;
        Add(origin + u * s + v * t, normal, {s, t});
      }
    const auto stride = static_cast<std::uint32_t>(cols + 1);
    // Clockwise seen from the side the normal points to: the winding follows cross(v, u).
    const bool flip = glm::dot(glm::cross(v, u), normal) < 0;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < cols; ++i) {
        const std::uint32_t a = base + j * stride + i, b = a + 1, c = a + stride, d = c + 1;
        if (!flip) indices.insert(indices.end(), {a, c, b, b, c, d});
        else indices.insert(indices.end(), {a, b, c, b, d, c});
      }
  }
  std::shared_ptr<Mesh> Build(const std::string& name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetName(name);
    if (positions.size() > 0xFFFF) mesh->SetIndexFormat(IndexFormat::UInt32);
    mesh->SetVertices(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(std::move(uvs));
    mesh->SetTriangles(std::move(indices));
    return mesh;
  }
};

void Cube(Builder& b) {
  const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  // Each face: origin at its lower-left corner seen from outside, u to the right, v up.
  b.Grid({-0.5f, -0.5f, -0.5f}, x, y, -z, 1, 1);  // front (-Z)
  b.Grid({0.5f, -0.5f, 0.5f}, -x, y, z, 1, 1);    // back (+Z)
  b.Grid({0.5f, -0.5f, -0.5f}, z, y, x, 1, 1);    // right (+X)
  b.Grid({-0.5f, -0.5f, 0.5f}, -z, y, -x, 1, 1);  // left (-X)
  b.Grid({-0.5f, 0.5f, -0.5f}, x, z, y, 1, 1);    // top (+Y)
  b.Grid({-0.5f, -0.5f, 0.5f}, x, -z, -y, 1, 1);  // bottom (-Y)
}

void Sphere(Builder& b, int longitude = 24, int latitude = 16) {
  const float pi = std::numbers::pi_v<float>;
  const auto base = static_cast<std::uint32_t>(b.positions.size());
  for (int j = 0; j <= latitude; ++j) {
    const float theta = pi * j / latitude;  // from the south pole up
    // Exact poles, so that the pole triangles' duplicate vertices coincide.
    const float sinTheta = j == 0 || j == latitude ? 0.0f : std::sin(theta);
    for (int i = 0; i <= longitude; ++i) {
      const float phi = 2 * pi * i / longitude;
      Vec3 n(-sinTheta * std::sin(phi), -std::cos(theta), -sinTheta * std::cos(phi));
      b.Add(n * 0.5f, n, {static_cast<float>(i) / longitude, static_cast<float>(j) / latitude});
    }
  }
  const auto stride = static_cast<std::uint32_t>(longitude + 1);
  for (int j = 0; j < latitude; ++j)
    for (int i = 0; i < longitude; ++i) {
      const std::uint32_t a = base + j * stride + i, bb = a + 1, c = a + stride, d = c + 1;
      // Longitude runs to the left seen from outside, latitude upwards.
      b.indices.insert(b.indices.end(), {a, bb, c, bb, d, c});
    }
}

void Cylinder(Builder& b, int segments = 24) {
  const float pi = std::numbers::pi_v<float>;
  const auto base = static_cast<std::uint32_t>(b.positions.size());
  for (int j = 0; j <= 1; ++j)
    for (int i = 0; i <= segments; ++i) {
      const float phi = 2 * pi * i / segments;
      Vec3 n(-std::sin(phi), 0, -std::cos(phi));
      b.Add(n * 0.5f + Vec3(0, j ? 1.0f : -1.0f, 0), n,
            {static_cast<float>(i) / segments, static_cast<float>(j)});
    }
  const auto stride = static_cast<std::uint32_t>(segments + 1);
  for (int i = 0; i < segments; ++i) {
    const std::uint32_t a = base + i, bb = a + 1, c = a + stride, d = c + 1;
    b.indices.insert(b.indices.end(), {a, bb, c, bb, d, c});
  }
  // Caps: fans around a centre vertex.
  for (int cap = 0; cap <= 1; ++cap) {
    const float y = cap ? 1.0f : -1.0f;
    const Vec3 n(0, y, 0);
    const std::uint32_t centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    const auto ring = static_cast<std::uint32_t>(b.positions.size());
    for (int i = 0; i <= segments; ++i) {
      const float phi = 2 * pi * i / segments;
      Vec3 p(-std::sin(phi) * 0.5f, y, -std::cos(phi) * 0.5f);
      b.Add(p, n, {0.5f + p.x, 0.5f + p.z});
    }
    for (int i = 0; i < segments; ++i) {
      const std::uint32_t p0 = ring + i, p1 = p0 + 1;
      // The ring runs clockwise seen from above, so the bottom fan takes it reversed.
      if (cap) b.indices.insert(b.indices.end(), {centre, p0, p1});
      else b.indices.insert(b.indices.end(), {centre, p1, p0});
    }
  }
}

}  // namespace

std::shared_ptr<Mesh> CreatePrimitiveMesh(PrimitiveType type) {
  Builder b;
  switch (type) {
    case PrimitiveType::Quad:
      b.Grid({-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1, 1);
      return b.Build("Quad");
    case PrimitiveType::Cube: Cube(b); return b.Build("Cube");
    case PrimitiveType::Sphere: Sphere(b); return b.Build("Sphere");
    case PrimitiveType::Cylinder: Cylinder(b); return b.Build("Cylinder");
    case PrimitiveType::Plane:
      b.Grid({-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0}, 10, 10);
      return b.Build("Plane");
  }
  return nullptr;
}

std::shared_ptr<Mesh> CreatePrimitiveMesh(const std::string& name) {
  if (name == "Quad") return CreatePrimitiveMesh(PrimitiveType::Quad);
  if (name == "Cube") return CreatePrimitiveMesh(PrimitiveType::Cube);
  if (name == "Sphere") return CreatePrimitiveMesh(PrimitiveType::Sphere);
  if (name == "Cylinder") return CreatePrimitiveMesh(PrimitiveType::Cylinder);
  if (name == "Plane") return CreatePrimitiveMesh(PrimitiveType::Plane);
  return nullptr;
}

}  // namespace kelvaron
