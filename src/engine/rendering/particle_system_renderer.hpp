#pragma once
// A burst of particles drawn as camera-facing billboards with the renderer's material: on start
// it emits Count particles from its object's position in a cone about its up axis; each flies
// under gravity, shrinks and fades over its lifetime (the alpha of its vertex colour), and is gone
// when it ends. The billboards are rebuilt for each camera that draws them, in world space. The
// material decides the look: the vertex colour multiplies it, and the UVs run 0..1 over each quad.
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {

class Mesh;

class ParticleSystemRenderer : public Renderer {
 public:
  int Count = 24;
  float Speed = 1.2f;          // m/s at emission, varied by up to a half
  float SpreadDegrees = 60.0f;  // half angle of the emission cone about the object's up axis
  float Lifetime = 0.7f;        // seconds, varied by up to a third
  float Size = 0.05f;           // metres across at emission
  float Gravity = 4.0f;         // m/s² downwards
  bool Loop = false;            // emit again when every particle has gone

  void Start() override;
  void Update() override;
  void CollectRenderItems(const Camera& camera, std::vector<RenderItem>& out) override;
  Bounds WorldBounds() const override;

  int AliveCount() const;
  void Emit();

 private:
  struct Particle {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
  };
  std::vector<Particle> _particles;
  std::shared_ptr<Mesh> _mesh;
};

}  // namespace kelvaron
