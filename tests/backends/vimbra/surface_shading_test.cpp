// Procedural shading is total: every pattern, at the extremes of its period and far from the
// origin, gives a finite albedo in 0..1 (a NaN here once indexed the camera's gamma table).
#include "backends/vimbra/surface_shading.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "backends/vimbra/world_loader.hpp"

namespace kelvaron::vimbra {
namespace {

TEST(SurfaceShading, EveryPatternIsFiniteAtExtremeScalesAndPlaces) {
  auto texture = std::make_shared<TextureImage>();
  texture->width = texture->height = 2;
  texture->texels = {Vec3(0.1f), Vec3(0.9f), Vec3(0.9f), Vec3(0.1f)};
  const float scales[] = {1e-38f, 1e-4f, 0.25f, 3e38f};
  const float places[] = {0.0f, -0.3f, 1e10f, -1e10f, 3e38f};
  const float footprints[] = {0.0f, 1e-3f, 1e30f};
  for (auto pattern : {SurfacePattern::Solid, SurfacePattern::Checker, SurfacePattern::Stripes,
                       SurfacePattern::Noise, SurfacePattern::Wood}) {
    for (float scale : scales)
      for (float place : places)
        for (float footprint : footprints) {
          SurfaceMaterial m;
          m.pattern = pattern;
          m.scale = scale;
          m.texture = texture;
          m.textureScale = scale;
          RayHit hit;
          hit.hit = true;
          hit.point = hit.localPoint = Vec3(place, 0.5f, place);
          hit.surfaceUv = Vec2(place, -place);
          hit.normal = Vec3(0, 1, 0);
          const Vec3 a = SurfaceAlbedo(m, hit, footprint);
          for (int c = 0; c < 3; ++c)
            ASSERT_TRUE(a[c] >= 0.0f && a[c] <= 1.0f)
                << "pattern " << int(pattern) << " scale " << scale << " at " << place
                << " footprint " << footprint << ": " << a[c];
        }
  }
}

TEST(SurfaceShading, ACheckerKeepsAlternatingPastAnIntsRangeOfCells) {
  SurfaceMaterial m;
  m.pattern = SurfacePattern::Checker;
  m.scale = 1e-4f;  // the finest period a world may give
  m.color = Vec3(1.0f);
  m.color2 = Vec3(0.0f);
  RayHit hit;
  // A kilometre out, cells are numbered past 10^10; the next float over is 625 cells on.
  hit.surfaceUv = Vec2(1e6f, 0.0f);
  const float first = SurfaceAlbedo(m, hit, 0.0f).x;
  hit.surfaceUv.x = std::nextafter(1e6f, 2e6f);
  const float second = SurfaceAlbedo(m, hit, 0.0f).x;
  EXPECT_NE(first, second);
}

TEST(SurfaceShading, TheLoaderBoundsPatternAndTextureScales) {
  for (const char* key : {"scale", "textureScale"})
    for (const char* value : {"1e-38", "0.00001", "1e5"}) {
      auto world = ParseWorld(std::string(R"({"materials": {"m": {")") + key + "\": " + value +
                                  R"(}}, "cameraPath": {"keyframes": [{"time": 0}]}})",
                              "w.json");
      ASSERT_FALSE(world) << key << " " << value;
      EXPECT_NE(world.Error().find(std::string("/materials/m/") + key), std::string::npos)
          << world.Error();
      EXPECT_NE(world.Error().find("must lie in 0.0001..10000"), std::string::npos)
          << world.Error();
    }
}

}  // namespace
}  // namespace kelvaron::vimbra
