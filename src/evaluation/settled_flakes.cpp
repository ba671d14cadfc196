/*
 * Counts how many settled snow particles rest on true surfaces. JudgeSnowFlakes reads the position
 * texture back from the GPU and hands its texels, the camera's projection and the current frame to
 * TallyFlakes. There each flake passes a chain of tests, so each later count is a subset of the
 * settled ones.
 */
#include "evaluation/settled_flakes.hpp"

#include <algorithm>
#include <cstring>

#include "engine/rendering/render_texture.hpp"

namespace kelvaron::evaluation {

Flakes TallyFlakes(const std::vector<Vec4>& texels, const std::function<Vec3(const Vec3&)>& toScreen,
                   Vec2i screen, const vimbra::VimbraFrame& frame) {
  Flakes f;
  for (const Vec4& t : texels) {
    if (t.w > 0) ++f.falling;
    // A texel with w exactly 0 counts as neither falling nor settled.
    if (t.w >= 0) continue;
    ++f.settled;
    const Vec3 p(t);
    const Vec3 s = toScreen(p);
    // Tested before the casts to int, which would turn -0.5 into pixel 0.
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= screen.x || s.y >= screen.y) continue;
    const vimbra::SurfaceSample truth = frame.TrueSurfaceAtScreenPixel(int(s.x), int(s.y));
    if (!truth.hit) continue;
    ++f.judged;
    float nearest = glm::distance(truth.point, p);
    // If the flake's own pixel shows floor 70 cm behind a table edge, a neighbour showing the edge
    // 2 cm away still brings nearest to 0.02.
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const auto n = frame.TrueSurfaceAtScreenPixel(int(s.x) + dx, int(s.y) + dy);
        if (n.hit) nearest = std::min(nearest, glm::distance(n.point, p));
      }
    if (nearest < 0.05f) {
      ++f.onSurface;
      f.onFloor += p.y < 0.05f;
      f.raised += p.y > 0.3f;  // table, sofa, shelf, bench
    }
  }
  return f;
}

Result<Flakes> JudgeSnowFlakes(ArScene& scene) {
  auto state = scene.engine.GetAssets().Load<RenderTexture>("textures/snow_position_current.json");
  std::vector<std::uint8_t> bytes;
  if (!state || !scene.Device().ReadTexture(*state, bytes))
    return Fail("cannot read the snow's position state (textures/snow_position_current.json)");
  // Rounding down to whole texels keeps the copy within both buffers.
  std::vector<Vec4> texels(bytes.size() / sizeof(Vec4));
  std::memcpy(texels.data(), bytes.data(), texels.size() * sizeof(Vec4));
  const Vec2 screen = scene.engine.GetInput().ScreenSize();
  return TallyFlakes(
      texels, [&](const Vec3& p) { return scene.camera->WorldToScreenPoint(p); },
      Vec2i(int(screen.x), int(screen.y)), scene.runtime->CurrentFrame());
}

}  // namespace kelvaron::evaluation
