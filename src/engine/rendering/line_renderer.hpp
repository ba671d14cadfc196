#pragma once
// A polyline drawn as a strip of quads that face the camera, with widths and colours interpolated
// from start to end (or given per point).
#include <memory>
#include <vector>

#include "engine/rendering/renderer.hpp"

namespace kelvaron {

class LineRenderer : public Renderer {
 public:
  // Settings.
  std::vector<Vec3> Positions;
  bool UseWorldSpace = true;  // positions in world space; otherwise in the object's space
  bool Loop = false;
  float StartWidth = 0.1f;
  float EndWidth = 0.1f;
  std::vector<float> Widths;  // per point; when set it replaces the start and end widths
  Color StartColor = Color::White();
  Color EndColor = Color::White();

  int PositionCount() const { return static_cast<int>(Positions.size()); }
  void SetPositionCount(int count) { Positions.resize(static_cast<std::size_t>(std::max(0, count))); }
  void SetPosition(int index, const Vec3& p);
  Vec3 GetPosition(int index) const;
  void SetPositions(std::vector<Vec3> positions) { Positions = std::move(positions); }

  // Width and colour at a point of the line (0 = first point, count - 1 = last).
  float WidthAt(int index) const;
  Color ColorAt(int index) const;

  Bounds WorldBounds() const override;
  Bounds LocalBounds() const override;
  void CollectRenderItems(const Camera& camera, std::vector<RenderItem>& out) override;

  // The strip built for the last camera (for tests and tools).
  const Mesh* BuiltMesh() const { return _mesh.get(); }

 private:
  float Fraction(int index) const;
  std::vector<Vec3> WorldPositions() const;
  std::shared_ptr<Mesh> _mesh;
};

}  // namespace kelvaron
