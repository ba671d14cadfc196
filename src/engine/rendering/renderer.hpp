#pragma once
// The base of components that draw something: their materials, their bounds in world space, and
// the draws they hand to the renderer for a camera.
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Camera;
class Material;
class Mesh;

// One draw: a sub-mesh of a mesh, placed by a matrix, with a material.
struct RenderItem {
  Mesh* mesh = nullptr;
  int subMesh = 0;
  Mat4 objectToWorld{1.0f};
  Material* material = nullptr;
};

class Renderer : public Component {
 public:
  // Settings: one material per sub-mesh ("Materials").
  std::vector<std::shared_ptr<Material>> SharedMaterials;
  int SortingOrder = 0;  // within a queue, lower orders draw first
  bool CastShadows = true;     // drawn into the shadow maps of lights that cast shadows
  bool ReceiveShadows = true;  // lit shaders darken it where a shadow map says so

  // The first shared material; setting it replaces the first slot.
  Material* SharedMaterial() const;
  const std::shared_ptr<Material>& SharedMaterialPtr() const;
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // The renderer's own instance of the first material: made by copying the shared one on first
  // use, after which it is the shared material of this renderer. Null without a material.
  Material* GetMaterial();
  // Instances of every slot.
  std::vector<Material*> GetMaterials();

  int Layer() const;

  // Axis-aligned box around what is drawn, in world space.
  virtual Bounds WorldBounds() const;
  // Bounds of the drawn geometry in the object's own space (a unit cube by default).
  virtual Bounds LocalBounds() const { return {Vec3(0.0f), Vec3(0.5f)}; }
  bool IsVisible() const { return IsActiveAndEnabled(); }

  // What to draw for `camera`; the renderer culls and sorts the items.
  virtual void CollectRenderItems(const Camera& camera, std::vector<RenderItem>& out);

 protected:
  // The mesh drawn by the default CollectRenderItems (sub-mesh i with material slot i).
  virtual Mesh* DrawnMesh() const { return nullptr; }

 private:
  std::vector<bool> _instanced;  // which slots already hold this renderer's own copy
};

}  // namespace kelvaron
