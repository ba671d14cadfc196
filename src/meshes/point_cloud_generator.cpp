/*
 * Turns one depth image into a mesh of coloured points. Start makes an empty mesh, Update only
 * latches the moment depth becomes available, and ComputePointCloud does the rest on request,
 * returning early until both have happened. Points, colours and indices are built as parallel
 * arrays and swapped into the same mesh, so each request replaces the last cloud.
 */
#include "meshes/point_cloud_generator.hpp"

#include "depth/depth_source.hpp"
#include "depth/depth_unprojector.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "shared/color_ramp_generator.hpp"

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
  const auto& depth = UseRawDepth ? DepthSource::RawDepthArray() : DepthSource::DepthArray();
  const DepthUnprojector unprojector = DepthSource::CurrentFrame().Unprojector();
  std::vector<Vec3> points;
  std::vector<int> pixels;
  points.reserve(depth.size());
  pixels.reserve(depth.size());
  // Fills both vectors in step: pixels[k] is the depth index that points[k] came from, which the
  // colour loop relies on.
  unprojector.AppendValid(depth, unprojector.WholeImage(), points, &pixels);
  std::vector<Color> colors(points.size());
  std::vector<std::uint32_t> indices(points.size());
  const float range = _maxVisualizationDistanceM - _minVisualizationDistanceM;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const float d = depth[static_cast<std::size_t>(pixels[k])] * DepthSource::MillimeterToMeter;
    // With limits of 0.4 m and 7 m, a depth of 3.7 m gives 3.3 / 6.6 = 0.5, the middle of the
    // ramp.
    colors[k] = ColorRampGenerator::Turbo((d - _minVisualizationDistanceM) / range);
    indices[k] = static_cast<std::uint32_t>(k);
  }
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
