/*
 * Builds the static vertex grid that the depth shaders displace, and fills a material with the
 * depth source's texture and intrinsics. The two functions are independent: the mesh depends only
 * on the size passed in, the material on what the source reports at the time of the call.
 */
#include "shared/depth_mesh_grid.hpp"

#include <vector>

#include "depth/depth_source.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/texture.hpp"
#include "shared/grid_triangulation.hpp"

namespace kelvaron {

const std::string DepthMeshGrid::_vertexModelTransformPropertyName = "_VertexModelTransform";

std::shared_ptr<Mesh> DepthMeshGrid::Create(int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<Vec3> vertices;
  vertices.reserve(count);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      vertices.push_back(Vec3(x * 0.01f, -y * 0.01f, 0.0f) + _defaultMeshOffset);
  auto mesh = std::make_shared<Mesh>();
  // 16-bit indices reach only 65,536 vertices, fewer than a 320 x 240 grid has (76,800).
  mesh->SetIndexFormat(IndexFormat::UInt32);
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::vector<Vec3>(count, Vec3(0, 0, -1)));
  mesh->SetTriangles(GenerateGridIndices(width, height), 0, false);
  // Centre and half-size. The placeholder vertices near -100 lie outside this box, so bounds
  // computed from them would be in the wrong place.
  mesh->SetBounds({Vec3(0.0f), Vec3(25.0f)});
  // Comes last because it releases the CPU copy that the calls above fill.
  mesh->UploadMeshData(true);
  return mesh;
}

void DepthMeshGrid::SetCreationProperties(Material& material) {
  material.SetTexture("_CurrentDepthTexture", DepthSource::DepthTexture());
  const Vec2 focal = DepthSource::FocalLength();
  const Vec2 principal = DepthSource::PrincipalPoint();
  const Vec2i size = DepthSource::ImageDimensions();
  material.SetFloat("_FocalLengthX", focal.x);
  material.SetFloat("_FocalLengthY", focal.y);
  material.SetFloat("_PrincipalPointX", principal.x);
  material.SetFloat("_PrincipalPointY", principal.y);
  material.SetInt("_ImageDimensionsX", size.x);
  material.SetInt("_ImageDimensionsY", size.y);
  material.SetFloat("_TriangleConnectivityCutOff", _triangleConnectivityCutOff);
}

}  // namespace kelvaron
