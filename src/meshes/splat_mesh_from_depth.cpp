/*
 * Samples the depth map under a splat once, at start, and turns the samples into a mesh that
 * follows the surface. Start projects the splat's square to a screen window, and CreateMesh walks
 * that window as a grid, unprojecting each sample or falling back to the splat's own plane. The
 * vertices are offsets from the object's position along world axes, so the transform is read first
 * and its rotation is cleared only at the end. The mesh filter and the collider share the one
 * mesh.
 */
#include "meshes/splat_mesh_from_depth.hpp"

#include <algorithm>
#include <cmath>

#include "core/math_ops.hpp"
#include "depth/depth_source.hpp"
#include "depth/depth_unprojector.hpp"
#include "depth/truncate.hpp"
#include "engine/engine.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/scene_object.hpp"
#include "shared/grid_triangulation.hpp"

namespace kelvaron {

std::vector<std::int32_t> SplatMeshFromDepth::GenerateTriangles(int width, int height) {
  return GenerateGridTriangles(width, height);
}

void SplatMeshFromDepth::Start() {
  if (!DepthSource::Initialized() || !Camera::Main(GetEngine())) return;
  CreateMesh(GetViewAlignedProjectedBoundingBox());
}

Rect SplatMeshFromDepth::GetViewAlignedProjectedBoundingBox() const {
  Camera* camera = Camera::Main(GetEngine());
  if (!camera) return {};
  const Vec3 corners[4] = {{-0.1f, 0, -0.1f}, {0.1f, 0, -0.1f}, {-0.1f, 0, 0.1f}, {0.1f, 0, 0.1f}};
  // Starting from the infinities lets the first corner set both limits. All four corners are
  // tested because, depending on the view, a different one can be the outermost.
  Vec2 lo(INFINITY), hi(-INFINITY);
  for (const Vec3& corner : corners) {
    const Vec3 screen = camera->WorldToScreenPoint(GetTransform().TransformPoint(corner));
    lo = glm::min(lo, Vec2(screen));
    hi = glm::max(hi, Vec2(screen));
  }
  // Both edges are cut to whole pixels before subtracting, so the size fits the rounded corner:
  // 310.7 to 420.2 gives x0 = 310 and a width of 110.
  const float x0 = static_cast<float>(TruncateToInt(lo.x));
  const float y0 = static_cast<float>(TruncateToInt(lo.y));
  return Rect{x0, y0, static_cast<float>(TruncateToInt(hi.x)) - x0,
              static_cast<float>(TruncateToInt(hi.y)) - y0};
}

void SplatMeshFromDepth::CreateMesh(Rect window) {
  Camera* camera = Camera::Main(GetEngine());
  // Also keeps the divisions by Width and Height below away from zero.
  if (!camera || Width < 1 || Height < 1) return;
  // Whole-pixel steps: a window 95 pixels wide with Width 10 gives a step of 9, so the columns
  // sample x0 to x0 + 81.
  const int stepX = TruncateToInt(window.width / static_cast<float>(Width));
  const int stepY = TruncateToInt(window.height / static_cast<float>(Height));
  const int x0 = TruncateToInt(window.x);
  const int y0 = TruncateToInt(window.y);
  const Vec3 origin = GetTransform().Position();
  const Vec3 planeNormal = GetTransform().Up();
  // The offsets are in metres; the object's own scale (a splat sized by the view) is taken out, so
  // that drawing the mesh with it lands the vertices on the surface.
  const Vec3 scale = glm::max(GetTransform().LossyScale(), Vec3(1e-6f));
  // Depth farther off the splat's plane than half the splat's width belongs to another surface
  // (past the edge of a box, the wall behind it): the paint does not reach it. Half the width
  // still lets the splat bend round a corner under it.
  const float reachM = 0.1f * std::max({scale.x, scale.y, scale.z});
  const std::vector<std::int16_t>& depth = DepthSource::DepthArray();
  const DepthFrame frame = DepthSource::CurrentFrame();
  const DepthUnprojector unprojector = frame.Unprojector();
  std::vector<Vec3> vertices;
  std::vector<Vec2> uvs;
  // Rows run from the highest n down, so the first row of vertices has v = 1 and the last v = 0
  // when Height is above 1.
  for (int n = Height - 1; n >= 0; --n)
    for (int c = 0; c < Width; ++c) {
      const int sx = x0 + c * stepX;
      const int sy = y0 + n * stepY;
      const Vec2i pixel = DepthSource::ScreenToDepthXY(sx, sy);
      const float z = frame.DepthMetresAt(pixel.x, pixel.y, depth);
      Vec3 world = origin;
      if (z > 0.0f) world = unprojector.PixelToWorld(pixel.x, pixel.y, z);
      // The dot product is the signed distance from the splat's plane. Writing the depth test as a
      // negation also sends a NaN depth to the fallback.
      if (!(z > 0.0f) || std::abs(glm::dot(world - origin, planeNormal)) > reachM) {
        world = origin;
        const Ray ray = camera->ScreenPointToRay(Vec2(static_cast<float>(sx), static_cast<float>(sy)));
        const float along = glm::dot(ray.direction, planeNormal);
        if (std::abs(along) > 1e-4f) {
          // Distance along the ray to the plane. With the plane 1 m below the camera and a ray
          // straight down, both dot products are -1 and t is 1. A plane behind the camera gives a
          // negative t, and the vertex stays at the origin.
          const float t = glm::dot(origin - ray.origin, planeNormal) / along;
          if (t > 0.0f) world = ray.origin + ray.direction * t;
        }
      }
      // At a scale of 2, a point 0.06 m away is stored as 0.03 and drawn at 0.06 again.
      vertices.push_back((world - origin) / scale);
      uvs.push_back(Vec2(Width > 1 ? static_cast<float>(c) / static_cast<float>(Width - 1) : 0.5f,
                         Height > 1 ? static_cast<float>(n) / static_cast<float>(Height - 1) : 0.5f));
    }
  if (vertices.empty()) return;
  auto mesh = std::make_shared<Mesh>();
  mesh->SetIndexFormat(IndexFormat::UInt32);
  mesh->SetVertices(std::move(vertices));
  mesh->SetUVs(std::move(uvs));
  mesh->SetTriangles(GenerateGridIndices(Width, Height));
  mesh->RecalculateBounds();
  mesh->RecalculateNormals();
  mesh->UploadMeshData(false);
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(mesh);
  if (auto* collider = GetComponent<MeshCollider>()) collider->SetSharedMesh(mesh);
  // The vertices already hold the surface's tilt in world axes, so the old rotation would tilt
  // them a second time. After this, Up() is the world's up, which a further CreateMesh call would
  // take as the plane normal.
  GetTransform().SetRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

KELVARON_REGISTER_CLASS(SplatMeshFromDepth, [](auto& c) {
  c.Field("Width", &SplatMeshFromDepth::Width);
  c.Field("Height", &SplatMeshFromDepth::Height);
})

}  // namespace kelvaron
