#pragma once
// Test-only: the depth hub's screen-to-world chain, written out from its definitions on its own
// (screen rotation table, display-UV interpolation with TL-TR at screen v = 0, truncating pixel
// conversions, depth intrinsics scaled from the camera texture's, back-projection with y negated),
// fed only through the runtime's public interfaces and its C library. The runtime's conventions
// are right when this lands on the true surfaces.
#include <cstdint>
#include <vector>

#include "engine/input.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron::testing {

// What the hub reads from the AR runtime and the engine in one frame.
struct HubInputs {
  Vec2i screenSize{0};
  ScreenOrientation orientation = ScreenOrientation::Unknown;
  DisplayUvs displayUvs;
  CameraIntrinsics textureIntrinsics;
  Mat4 cameraLocalToWorld{1.0f};
  int depthWidth = 0;
  int depthHeight = 0;
  std::vector<std::int16_t> depth;  // from the C library's depth image
};

// Reads the inputs of the session's current frame; the depth image through vimbra_sdk_c (so the
// session must be bound to it). Fails the calling test when the depth image is missing.
HubInputs CaptureHubInputs(const IArSession& session);

class ReferenceHub {
 public:
  explicit ReferenceHub(HubInputs inputs);

  Vec2 ScreenToDepthUV(Vec2 screenUv) const;
  Vec2i ScreenToDepthXY(int x, int y) const;
  float GetDepthFromXY(int x, int y) const;
  Vec3 ComputeVertex(int x, int y, float z) const;
  Vec3 TransformVertexToWorldSpace(const Vec3& vertex) const;
  Vec3 GetVertexInWorldSpaceFromScreenXY(int x, int y) const;

 private:
  HubInputs _in;
  Vec2 _focalLength{0.0f};
  Vec2 _principalPoint{0.0f};
  Mat4 _localToWorld{1.0f};
};

}  // namespace kelvaron::testing
