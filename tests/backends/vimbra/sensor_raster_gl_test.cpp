// The sensors drawn by the GL rasteriser see the same world as the ray caster: depth and surface
// identity at the camera's size along every built-in world's camera path, the camera image, and
// the runtime's frames with either path chosen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/vimbra/camera_path.hpp"
#include "backends/vimbra/sensor_simulator.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "core/log.hpp"
#include "rgba_psnr.hpp"

namespace kelvaron::vimbra {
namespace {

// Pairs of simulators or runtimes are given the same world and the same poses, and what they
// return is compared. Config sets up each side; scans are then judged pixel by pixel through
// Agrees, camera images through Psnr and byte equality. The fixture's factory is what lets a
// simulator rasterise, so tests check Rasterized() before comparing: a simulator that had fallen
// back to the ray caster would match it trivially. The last test brings that fallback about on
// purpose, with a missing and a failing factory.
SensorConfig Config(SensorRendering rendering, const SensorRasterizerFactory& factory) {
  SensorConfig config;
  config.rendering = rendering;
  config.rasterizer = factory;
  config.threads = 4;
  return config;
}

// Whether raster depth `z` at (x, y) is within `tolerance` of the truth there, or, at an edge, of
// the truth one pixel away (coverage at a silhouette may go to either side).
bool Agrees(const DepthScan& truth, int x, int y, float z, float tolerance, bool neighbours) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // Without neighbours only the window's centre is compared.
      if (!neighbours && (dx != 0 || dy != 0)) continue;
      const int nx = x + dx, ny = y + dy;
      // Positions outside the image are skipped, not clamped, so a corner pixel has four
      // candidates instead of nine.
      if (nx < 0 || ny < 0 || nx >= truth.width || ny >= truth.height) continue;
      const float t = truth.depth[std::size_t(ny) * std::size_t(truth.width) + std::size_t(nx)];
      // A depth of zero or less is a miss: two misses agree, a hit and a miss never do, however
      // small the hit's depth. With a tolerance of 0.001, a truth of 2.0 accepts 2.0008 but not
      // 2.002.
      if ((t <= 0.0f && z <= 0.0f) || (t > 0.0f && z > 0.0f && std::abs(t - z) <= tolerance))
        return true;
    }
  }
  return false;
}

class SensorRaster : public ::testing::Test {
 protected:
  SensorRasterizerFactory factory = GlSensorRasterizers();
};

TEST_F(SensorRaster, DepthAndSurfacesMatchTheRayCasterOnEveryWorld) {
  for (const std::string name : {"room", "corridor", "tabletop", "desk-scan"}) {
    SCOPED_TRACE(name);
    auto loaded = LoadWorld(name);
    ASSERT_TRUE(loaded) << loaded.Error();
    auto world = std::make_shared<const World>(std::move(loaded).Value());
    SensorConfig rasterConfig = Config(SensorRendering::Raster, factory);
    // Depth at the camera's size, so that every camera pixel's ray is compared.
    rasterConfig.depthSize = rasterConfig.cameraSize;
    // Copied once depthSize is set, so both scans have one size and index i means the same pixel
    // in each.
    SensorConfig castConfig = rasterConfig;
    castConfig.rendering = SensorRendering::RayCast;
    SensorSimulator raster(world, rasterConfig), cast(world, castConfig);
    ASSERT_TRUE(raster.Rasterized());
    ASSERT_FALSE(cast.Rasterized());
    const CameraPath path(world->cameraPath, world->loopCameraPath);
    const double span = path.EndTime() - path.StartTime();
    for (double f : {0.0, 0.3, 0.6, 0.9}) {
      SCOPED_TRACE(f);
      const Pose pose = path.Evaluate(path.StartTime() + f * span);
      const DepthScan r = raster.Scan(pose);
      const DepthScan t = cast.Scan(pose);
      ASSERT_EQ(r.depth.size(), t.depth.size());
      // The counts nest: exact lies within nearEdge, nearEdge within withDepth, and the last three
      // are taken among exact pixels only.
      std::size_t withDepth = 0, exact = 0, nearEdge = 0, sameSurface = 0, facing = 0, luminance = 0;
      for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
          const std::size_t i = std::size_t(y) * std::size_t(t.width) + std::size_t(x);
          // Pixels where both paths miss would inflate the shares, so they are left out. A pixel
          // that only one path hits stays in and counts against exact.
          if (t.depth[i] <= 0.0f && r.depth[i] <= 0.0f) continue;
          ++withDepth;
          const bool same = Agrees(t, x, y, r.depth[i], 1e-3f, false);
          exact += same;
          nearEdge += same || Agrees(t, x, y, r.depth[i], 1e-3f, true);
          // Where depths differ the two paths may be looking at different surfaces, so comparing
          // their identity or shading would say nothing.
          if (!same) continue;
          sameSurface += r.surface[i] == t.surface[i];
          facing += std::abs(r.facing[i] - t.facing[i]) <= 1e-3f;
          luminance += std::abs(r.luminance[i] - t.luminance[i]) <= 2e-3f;
          // A limit for each matching pixel, not a share: one stray point fails the test.
          EXPECT_LE(glm::length(r.point[i] - t.point[i]), 2e-3f) << x << ", " << y;
        }
      }
      // Keeps the shares below from resting on a handful of pixels. Of 200000 pixels with depth,
      // 1000 may then miss the exact match, but only 100 may also miss it one pixel around.
      ASSERT_GT(withDepth, t.depth.size() / 2);
      EXPECT_GE(double(exact) / double(withDepth), 0.995);
      EXPECT_GE(double(nearEdge) / double(withDepth), 0.9995);
      // Coincident faces (a box's top flush with another) may name either surface.
      EXPECT_GE(double(sameSurface) / double(exact), 0.995);
      EXPECT_GE(double(facing) / double(exact), 0.995);
      EXPECT_GE(double(luminance) / double(exact), 0.99);
    }
  }
}

TEST_F(SensorRaster, CameraImageMatchesTheRayCasterAndKeepsItsNoise) {
  for (const std::string name : {"room", "corridor", "tabletop", "desk-scan"}) {
    SCOPED_TRACE(name);
    auto loaded = LoadWorld(name);
    ASSERT_TRUE(loaded) << loaded.Error();
    auto world = std::make_shared<const World>(std::move(loaded).Value());
    SensorSimulator raster(world, Config(SensorRendering::Raster, factory));
    SensorSimulator cast(world, Config(SensorRendering::RayCast, factory));
    ASSERT_TRUE(raster.Rasterized());
    const CameraPath path(world->cameraPath, world->loopCameraPath);
    for (double f : {0.1, 0.5}) {
      SCOPED_TRACE(f);
      const Pose pose = path.Evaluate(path.StartTime() + f * (path.EndTime() - path.StartTime()));
      // Both paths get the same seed, so the noise does not count as a difference between them.
      const CameraImages a = raster.RenderCamera(pose, 7, 0);
      const CameraImages b = cast.RenderCamera(pose, 7, 0);
      // Must stop the test on a mismatch, since Psnr indexes the second image by the first one's
      // size. Its 45 dB floor below allows a root mean square difference of about 1.4 of 255
      // levels.
      ASSERT_EQ(a.rgba.rgba.size(), b.rgba.rgba.size());
      // Shading differs from the ray caster's in the last bits of a float (49 to 98 dB here).
      EXPECT_GE(Psnr(a.rgba, b.rgba), 45.0);
      EXPECT_EQ(a.yuv.buffer.size(), b.yuv.buffer.size());
      // Another seed gives other noise, the same seed the same image.
      const CameraImages again = raster.RenderCamera(pose, 7, 0);
      EXPECT_EQ(again.rgba.rgba, a.rgba.rgba);
      EXPECT_EQ(again.yuv.buffer, a.yuv.buffer);
      EXPECT_NE(raster.RenderCamera(pose, 8, 0).rgba.rgba, a.rgba.rgba);
    }
  }
}

TEST_F(SensorRaster, PipelinedAndSerialFramesAreTheSame) {
  VimbraRuntimeOptions serial;
  serial.sensors = Config(SensorRendering::Raster, factory);
  serial.sensorProfile = "phone";
  // Copied after the other settings, so pipelining is the only difference and the frames can be
  // held to exact equality.
  VimbraRuntimeOptions pipelined = serial;
  pipelined.pipelined = true;
  auto a = VimbraRuntime::Create("room", serial);
  auto b = VimbraRuntime::Create("room", pipelined);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE((*a)->Simulator().Rasterized());
  for (int frame = 0; frame < 6; ++frame) {
    for (auto* runtime : {a->get(), b->get()}) runtime->Update(1.0 / 30.0);
    const VimbraFrame& fa = (*a)->CurrentFrame();
    const VimbraFrame& fb = (*b)->CurrentFrame();
    EXPECT_EQ(fa.Camera()->rgba.rgba, fb.Camera()->rgba.rgba);
    EXPECT_EQ(fa.Camera()->yuv.buffer, fb.Camera()->yuv.buffer);
    EXPECT_EQ(fa.Depth()->millimetres, fb.Depth()->millimetres);
    // Raw depth may be absent from a frame, so it is compared only when the serial run has it.
    if (fa.Raw()) EXPECT_EQ(fa.Raw()->depth.millimetres, fb.Raw()->depth.millimetres);
  }
}

TEST_F(SensorRaster, WithoutARasteriserTheRayCasterRendersAndSaysWhyWhenAskedToRasterise) {
  auto world = std::make_shared<const World>(std::move(LoadWorld("room")).Value());
  const SensorRasterizerFactory failing = [](const RasterScene&) -> Result<std::unique_ptr<ISensorRasterizer>> {
    return Fail("no context here");
  };
  struct Case {
    SensorRendering rendering;
    SensorRasterizerFactory factory;
    bool rasterized;
    const char* logged;  // part of the one message logged, or null
    LogLevel level;
  };
  // Auto falls back silently without a factory and warns when one fails; an explicit Raster
  // request logs an error in both cases.
  const Case cases[] = {
      {SensorRendering::Auto, factory, true, nullptr, LogLevel::Info},
      {SensorRendering::RayCast, factory, false, nullptr, LogLevel::Info},
      {SensorRendering::Auto, nullptr, false, nullptr, LogLevel::Info},
      {SensorRendering::Auto, failing, false, "no context here", LogLevel::Warning},
      {SensorRendering::Raster, failing, false, "no context here", LogLevel::Error},
      {SensorRendering::Raster, nullptr, false, "no rasteriser is available", LogLevel::Error},
  };
  for (const Case& c : cases) {
    // Created before the simulator, because the messages checked below are logged while it is
    // constructed; a new capture per case keeps the counts separate.
    LogCapture log;
    SensorConfig config = Config(c.rendering, c.factory);
    config.depthSize = {40, 30};
    config.cameraSize = {64, 48};
    SensorSimulator sim(world, config);
    EXPECT_EQ(sim.Rasterized(), c.rasterized);
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged));
      EXPECT_EQ(log.Count(c.level), 1);
    } else {
      EXPECT_TRUE(log.Entries().empty());
    }
    // Images either way.
    const CameraImages images = sim.RenderCamera(world->cameraPath.front().pose, 1, 0);
    EXPECT_EQ(images.rgba.rgba.size(), std::size_t(64 * 48 * 4));
    EXPECT_EQ(sim.Scan(world->cameraPath.front().pose).depth.size(), std::size_t(40 * 30));
  }
}

}  // namespace
}  // namespace kelvaron::vimbra
