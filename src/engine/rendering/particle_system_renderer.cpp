/*
 * Simulates a burst of particles on the CPU and turns it into one mesh of quads. Start, and Update
 * when looping, call Emit, which replaces the particle list; Update then ages, moves and drops
 * particles, and CollectRenderItems reads what is left. Positions are in world space from emission
 * on, so particles in flight do not follow the object. One mesh serves all cameras, so an item's
 * geometry holds only until the next CollectRenderItems call.
 */
#include "engine/rendering/particle_system_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void ParticleSystemRenderer::Start() {
  Emit();
}

void ParticleSystemRenderer::Emit() {
  Random& random = GetEngine().GetRandom();
  const Vec3 origin = GetTransform().Position();
  const Quat rotation = GetTransform().Rotation();
  const float spread = std::sin(glm::radians(std::clamp(SpreadDegrees, 0.0f, 180.0f)));
  _particles.clear();
  for (int i = 0; i < std::max(Count, 0); ++i) {
    // A direction in the cone: up plus a sideways part of up to the spread.
    const float angle = random.Range(0.0f, 6.2831853f);
    // The square root spreads uniform random values evenly over the disc's area; without it
    // directions would crowd around the axis.
    const float side = spread * std::sqrt(random.Value());
    const Vec3 local = math::Normalized(Vec3(std::cos(angle) * side, 1.0f, std::sin(angle) * side));
    Particle p;
    p.position = origin;
    p.velocity = rotation * local * Speed * random.Range(0.5f, 1.5f);
    // The floor keeps the lifetime above zero even for a zero or negative setting, because
    // CollectRenderItems divides by it.
    p.lifetime = std::max(0.01f, Lifetime * random.Range(0.67f, 1.33f));
    _particles.push_back(p);
  }
}

void ParticleSystemRenderer::Update() {
  const float dt = GetEngine().GetTime().DeltaTime();
  for (Particle& p : _particles) {
    p.age += dt;
    // Velocity changes before position, so the step uses the new speed: with Gravity 4 and dt 0.1,
    // y velocity drops by 0.4 and this step already ends 0.04 lower.
    p.velocity.y -= Gravity * dt;
    p.position += p.velocity * dt;
  }
  // Dropping the expired here keeps age / lifetime below 1 when drawing, and lets the loop test
  // below see an empty list in the same update.
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
  if (Loop && _particles.empty()) Emit();
}

int ParticleSystemRenderer::AliveCount() const {
  return static_cast<int>(_particles.size());
}

Bounds ParticleSystemRenderer::WorldBounds() const {
  if (_particles.empty()) return {GetTransform().Position(), Vec3(0.0f)};
  Bounds b{_particles[0].position, Vec3(0.0f)};
  for (const Particle& p : _particles) b.Encapsulate(p.position);
  // The loop covers only the centres. A quad's corner lies at most about 0.71 * Size from its
  // centre, so a margin of Size on each side encloses it.
  b.extents += Vec3(Size);
  return b;
}

void ParticleSystemRenderer::CollectRenderItems(const Camera& camera,
                                                std::vector<RenderItem>& out) {
  Material* material = SharedMaterial();
  if (_particles.empty() || !material) return;
  if (!_mesh) {
    _mesh = std::make_shared<Mesh>();
    _mesh->MarkDynamic();
    // Four vertices per particle would outgrow 16-bit indices beyond 16384 particles.
    _mesh->SetIndexFormat(IndexFormat::UInt32);
  }
  const Vec3 right = camera.GetTransform().Right();
  const Vec3 up = camera.GetTransform().Up();
  const Vec3 normal = -camera.GetTransform().Forward();
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<Color> colours;
  std::vector<std::uint32_t> indices;
  for (const Particle& p : _particles) {
    const float t = p.age / p.lifetime;
    // Halfway through its life (t = 0.5) a quad has 0.7 of its full size and an alpha of 0.75;
    // towards the end these approach 0.4 and 0.
    const float half = 0.5f * Size * (1.0f - 0.6f * t);
    const Color colour(1.0f, 1.0f, 1.0f, 1.0f - t * t);
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const Vec2& c : corners) {
      vertices.push_back(p.position + right * (c.x * 2 - 1) * half + up * (c.y * 2 - 1) * half);
      normals.push_back(normal);
      uvs.push_back(c);
      colours.push_back(colour);
    }
    // Corners run bottom left, bottom right, top left, top right, so both triangles are clockwise
    // as the camera sees them.
    indices.insert(indices.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
  }
  _mesh->SetVertices(std::move(vertices));
  _mesh->SetNormals(std::move(normals));
  _mesh->SetUVs(std::move(uvs));
  _mesh->SetColors(std::move(colours));
  _mesh->SetTriangles(std::move(indices));
  // The vertices are already in world space, hence the identity matrix.
  out.push_back({_mesh.get(), 0, Mat4(1.0f), material});
}

KELVARON_REGISTER_CLASS(ParticleSystemRenderer, [](auto& c) {
  c.template Base<Renderer>();
  c.Field("Count", &ParticleSystemRenderer::Count);
  c.Field("Speed", &ParticleSystemRenderer::Speed);
  c.Field("SpreadDegrees", &ParticleSystemRenderer::SpreadDegrees);
  c.Field("Lifetime", &ParticleSystemRenderer::Lifetime);
  c.Field("Size", &ParticleSystemRenderer::Size);
  c.Field("Gravity", &ParticleSystemRenderer::Gravity);
  c.Field("Loop", &ParticleSystemRenderer::Loop);
})

}  // namespace kelvaron
