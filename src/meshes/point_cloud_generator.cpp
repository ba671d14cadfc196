/*
 * Rebuilds a point mesh from the current depth image each time ComputePointCloud is called. Update
 * merely waits for the depth source to become ready, and Start must have made the mesh; until both
 * have happened a request is ignored. The same mesh object is refilled and handed to the mesh
 * filter again.
 */
#include "meshes/point_cloud_generator.hpp"

#include "depth/depth_source.hpp"
#include "effects/color_ramp_generator.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"

namespace kelvaron {

void PointCloudGenerator::Start() {
  _mesh = std::make_shared<Mesh>();
  _mesh->SetName("PointCloud");
  _mesh->SetIndexFormat(IndexFormat::UInt32);
}

void PointCloudGenerator::Update() {
  if (!_initialized && DepthSource::Initialized()) _initialized = true;
}

void PointCloudGenerator::ComputePointCloud() {
  if (!_initialized || !_mesh) return;
  const int width = DepthSource::DepthWidth(), height = DepthSource::DepthHeight();
  const auto& depth = UseRawDepth ? DepthSource::RawDepthArray() : DepthSource::DepthArray();
  std::vector<Vec3> points;
  std::vector<Color> colors;
  std::vector<std::uint32_t> indices;
  const float range = _maxVisualizationDistanceM - _minVisualizationDistanceM;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(x) + std::size_t(y) * std::size_t(width);
      // The array may be shorter than width times height; pixels beyond its end are skipped.
      if (i >= depth.size()) continue;
      const float d = depth[i] * DepthSource::MillimeterToMeter;
      if (d <= 0) continue;
      points.push_back(DepthSource::TransformVertexToWorldSpace(DepthSource::ComputeVertex(x, y, d)));
      // Maps the distance range to 0..1 for the ramp: 0.4 m gives 0, 3.7 m gives 3.3 / 6.6 = 0.5,
      // and 7 m gives 1.
      colors.push_back(ColorRampGenerator::Turbo((d - _minVisualizationDistanceM) / range));
      // Skipped pixels leave no gaps, so the number of indices so far is also the position of the
      // point just added.
      indices.push_back(static_cast<std::uint32_t>(indices.size()));
    }
  // The new cloud can have fewer points than the old one, so the old data goes before the arrays
  // are replaced.
  _mesh->Clear();
  _mesh->SetVertices(std::move(points));
  _mesh->SetIndices(std::move(indices), MeshTopology::Points, 0, true);
  _mesh->SetColors(std::move(colors));
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
}

KELVARON_REGISTER_CLASS(PointCloudGenerator, [](auto& c) {
  c.Field("UseRawDepth", &PointCloudGenerator::UseRawDepth);
  c.Method("ComputePointCloud", &PointCloudGenerator::ComputePointCloud);
})

}  // namespace kelvaron
