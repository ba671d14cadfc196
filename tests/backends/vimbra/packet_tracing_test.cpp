// The sensors see the same world whichever hierarchy finds their hits: the camera image traced
// in packets through Embree against the one traced ray by ray through the tracer's own
// hierarchy, and the ideal depth likewise, along each built-in room's camera path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "backends/vimbra/camera_image_renderer.hpp"
#include "backends/vimbra/camera_path.hpp"
#include "backends/vimbra/depth_sensor.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "rgba_psnr.hpp"

namespace kelvaron::vimbra {
namespace {

TEST(PacketTracing, CameraImageAndDepthMatchTheOwnHierarchysRayByRay) {
  for (const std::string name : {"room", "corridor", "tabletop"}) {
    SCOPED_TRACE(name);
    auto loaded = LoadWorld(name);
    ASSERT_TRUE(loaded) << loaded.Error();
    auto world = std::make_shared<const World>(std::move(loaded).Value());
    const WorldTracer packets(world);
    TracerOptions ownOptions;
    ownOptions.embreeShapes = false;
    const WorldTracer own(world, ownOptions);
    const SensorConfig config;
    const TextureSpace space({config.focalLength, config.principalPoint, config.cameraSize},
                             config.depthSize);
    // Depth at the camera's size, so that every camera pixel's ray is compared.
    const CameraIntrinsics depthCamera = space.Texture();
    RowPool pool(4);
    const CameraPath path(world->cameraPath, world->loopCameraPath);
    for (double t : {path.StartTime(), (path.StartTime() + path.EndTime()) / 2, path.EndTime()}) {
      SCOPED_TRACE(t);
      const Pose pose = path.Evaluate(t);
      const CameraImages a = RenderCameraImages(packets, pose, space, config, 7, 0, pool);
      const CameraImages b = RenderCameraImages(own, pose, space, config, 7, 0, pool);
      // Ties between coincident surfaces may go either way; nothing else differs.
      EXPECT_GE(Psnr(a.rgba, b.rgba), 45.0);

      const DepthScan da = ScanDepth(packets, pose, depthCamera, pool);
      const DepthScan db = ScanDepth(own, pose, depthCamera, pool);
      std::size_t withDepth = 0, within = 0;
      for (std::size_t i = 0; i < db.depth.size(); ++i) {
        if (db.depth[i] <= 0.0f) continue;
        ++withDepth;
        within += std::abs(da.depth[i] - db.depth[i]) <= 1e-3f;
      }
      ASSERT_GT(withDepth, db.depth.size() / 2);
      EXPECT_GE(double(within), 0.995 * double(withDepth));
      RecordProperty(name + "_psnr", std::to_string(Psnr(a.rgba, b.rgba)));
      RecordProperty(name + "_depth_within_1mm",
                     std::to_string(100.0 * double(within) / double(withDepth)));
    }
  }
}

}  // namespace
}  // namespace kelvaron::vimbra
