/*
 * Builds a camera-facing ribbon from a list of points each time a camera collects its render
 * items. Points are first brought into world space, then each one becomes a pair of vertices
 * pushed apart sideways to the view, and neighbouring pairs are joined by two triangles. One mesh
 * is kept and refilled on every call, so it holds the strip for the latest camera only.
 */
#include "engine/rendering/line_renderer.hpp"

#include <algorithm>

#include "core/math_ops.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void LineRenderer::SetPosition(int index, const Vec3& p) {
  if (index >= 0 && index < PositionCount()) Positions[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) return Vec3(0.0f);
  return Positions[static_cast<std::size_t>(index)];
}

// Position along the line by point index, not by distance: index 2 of 5 points gives 2 / 4 = 0.5.
// A single point gives 0 instead of dividing by zero.
float LineRenderer::Fraction(int index) const {
  return PositionCount() > 1 ? static_cast<float>(index) / (PositionCount() - 1) : 0.0f;
}

float LineRenderer::WidthAt(int index) const {
  // When Widths is shorter than the line, its last entry serves the remaining points: with 2
  // widths, point 4 uses entry 1.
  if (!Widths.empty())
    return Widths[static_cast<std::size_t>(std::clamp<int>(index, 0, int(Widths.size()) - 1))];
  return math::Lerp(StartWidth, EndWidth, Fraction(index));
}

Color LineRenderer::ColorAt(int index) const {
  return math::Lerp(StartColor, EndColor, Fraction(index));
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
  if (UseWorldSpace) return Positions;
  std::vector<Vec3> out;
  out.reserve(Positions.size());
  for (const Vec3& p : Positions) out.push_back(GetTransform().TransformPoint(p));
  return out;
}

Bounds LineRenderer::LocalBounds() const {
  if (Positions.empty()) return {};
  Bounds b{Positions[0], Vec3(0.0f)};
  for (const Vec3& p : Positions) b.Encapsulate(p);
  return b;
}

Bounds LineRenderer::WorldBounds() const {
  std::vector<Vec3> world = WorldPositions();
  if (world.empty()) return {GetTransform().Position(), Vec3(0.0f)};
  Bounds b{world[0], Vec3(0.0f)};
  float widest = 0;
  for (int i = 0; i < PositionCount(); ++i) {
    b.Encapsulate(world[static_cast<std::size_t>(i)]);
    widest = std::max(widest, WidthAt(i));
  }
  // The side the ribbon widens towards depends on the camera, so half the greatest width is added
  // on every axis.
  b.extents += Vec3(widest * 0.5f);
  return b;
}

void LineRenderer::CollectRenderItems(const Camera& camera, std::vector<RenderItem>& out) {
  const std::vector<Vec3> points = WorldPositions();
  // The two-point minimum also keeps n - 1 below from being zero.
  if (points.size() < 2 || SharedMaterials.empty() || !SharedMaterials[0]) return;
  if (!_mesh) {
    _mesh = std::make_shared<Mesh>();
    _mesh->SetName("LineRenderer");
    _mesh->MarkDynamic();
    // With two vertices per point, 16-bit indices would run out past 32,768 points.
    _mesh->SetIndexFormat(IndexFormat::UInt32);
  }
  const Vec3 eye = camera.GetTransform().Position();
  std::vector<int> order(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) order[i] = static_cast<int>(i);
  // Repeating the first point closes the line, so 4 points give 5 entries and 4 quads.
  if (Loop) order.push_back(0);

  std::vector<Vec3> vertices, normals;
  std::vector<Vec2> uvs;
  std::vector<Color> colors;
  std::vector<std::uint32_t> indices;
  const std::size_t n = order.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Vec3 p = points[static_cast<std::size_t>(order[k])];
    // Direction along the line at this point: the mean of the neighbouring segments.
    const Vec3 prev = points[static_cast<std::size_t>(order[k > 0 ? k - 1 : k])];
    // At either end of the list the point stands in for its missing neighbour, leaving the
    // direction of the one segment there.
    const Vec3 next = points[static_cast<std::size_t>(order[k + 1 < n ? k + 1 : k])];
    Vec3 along = math::Normalized(next - prev);
    Vec3 toEye = math::Normalized(eye - p);
    Vec3 side = math::Normalized(glm::cross(along, toEye));
    // A line pointing straight at the eye has no usable perpendicular. A valid side has length 1,
    // so a length under 0.5 marks that case and the X axis is used instead.
    if (glm::length(side) < 0.5f) side = Vec3(1, 0, 0);
    const float half = WidthAt(order[k]) * 0.5f;
    const Color c = ColorAt(order[k]);
    const float u = static_cast<float>(k) / static_cast<float>(n - 1);
    vertices.push_back(p - side * half);
    vertices.push_back(p + side * half);
    normals.insert(normals.end(), {toEye, toEye});
    uvs.push_back({u, 0});
    uvs.push_back({u, 1});
    colors.insert(colors.end(), {c, c});
    if (k + 1 < n) {
      // Point k owns vertices 2k and 2k + 1. For k = 1 the triangles are 2, 3, 4 and 4, 3, 5,
      // which share the edge from 3 to 4.
      const auto a = static_cast<std::uint32_t>(2 * k);
      indices.insert(indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
  }
  _mesh->Clear();
  _mesh->SetVertices(std::move(vertices));
  _mesh->SetNormals(std::move(normals));
  _mesh->SetUVs(std::move(uvs));
  _mesh->SetColors(std::move(colors));
  _mesh->SetTriangles(std::move(indices));
  // The matrix is the identity because the vertices are already in world space. The item holds raw
  // pointers, so this renderer and its material must outlive its use, and the next call overwrites
  // the mesh.
  out.push_back({_mesh.get(), 0, Mat4(1.0f), SharedMaterials[0].get()});
}

KELVARON_REGISTER_CLASS(LineRenderer, [](auto& c) {
  c.template Base<Renderer>();
  c.Field("Positions", &LineRenderer::Positions);
  c.Field("UseWorldSpace", &LineRenderer::UseWorldSpace);
  c.Field("Loop", &LineRenderer::Loop);
  c.Field("StartWidth", &LineRenderer::StartWidth);
  c.Field("EndWidth", &LineRenderer::EndWidth);
  c.Field("Widths", &LineRenderer::Widths);
  c.Field("StartColor", &LineRenderer::StartColor);
  c.Field("EndColor", &LineRenderer::EndColor);
})

}  // namespace kelvaron
