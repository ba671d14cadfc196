#pragma once
// Built-in meshes, each a new mesh with normals and UVs, triangles clockwise seen from outside.
#include <memory>
#include <string>

namespace kelvaron {

class Mesh;

enum class PrimitiveType { Quad, Cube, Sphere, Cylinder, Plane };

// Quad: 1 x 1 in the XY plane, facing -Z. Cube: 1 x 1 x 1. Sphere: radius 0.5. Cylinder: radius
// 0.5, height 2 along Y. Plane: 10 x 10 in the XZ plane, facing +Y, 10 x 10 cells.
std::shared_ptr<Mesh> CreatePrimitiveMesh(PrimitiveType type);
// By name ("Quad", "Cube", "Sphere", "Cylinder", "Plane"); null for other names.
std::shared_ptr<Mesh> CreatePrimitiveMesh(const std::string& name);

}  // namespace kelvaron
