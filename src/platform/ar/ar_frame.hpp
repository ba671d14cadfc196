#pragma once
// One camera frame of the AR runtime, as the Parts read it.
//
// Frames of reference (all left-handed, metres):
// - Camera pose: the main camera's pose in the world, oriented to the screen: +X towards the
//   screen's right edge, +Y towards its top edge, +Z the viewing direction. This is the pose that
//   the engine's main camera takes.
// - Sensor pose: the phone's camera sensor, which does not turn with the screen: +X towards the
//   camera image's right edge (growing columns), +Y towards its row 0 (the image's top edge),
//   +Z along the optical axis. The depth images share this frame ("depth camera space").
//   Sensor = camera pose * Rz(angle of the screen orientation): the identity in landscape left,
//   -90 degrees about Z in portrait, +90 in portrait upside down, 180 in landscape right.
// - Screen UV (u, v): 0..1 across the screen, origin at the bottom-left; pixel (x, y) of a
//   W x H screen sits at (x / (W - 1), y / (H - 1)).
#include <cstdint>

#include "core/math.hpp"
#include "engine/input.hpp"
#include "platform/ar/ar_cpu_image.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron {

class IArFrame {
 public:
  virtual ~IArFrame() = default;

  // Nanoseconds of the runtime's clock at which the camera image was taken.
  virtual std::int64_t TimestampNs() const = 0;
  virtual TrackingState CameraTrackingState() const = 0;
  virtual Pose CameraPose() const = 0;
  virtual Pose SensorPose() const = 0;

  // Intrinsics of the GPU camera image (the camera texture) and of the CPU camera image.
  virtual CameraIntrinsics TextureIntrinsics() const = 0;
  virtual CameraIntrinsics ImageIntrinsics() const = 0;

  // The screen this frame was made for.
  virtual ScreenOrientation Orientation() const = 0;
  virtual Vec2i ScreenSize() const = 0;
  // Display UVs of the camera texture for this frame's screen, or for another orientation of the
  // same screen (its width and height swap between portrait and landscape orientations). The
  // camera image is cropped to the screen's aspect, centred, as a phone shows it.
  virtual DisplayUvs GetDisplayUvs() const = 0;
  virtual DisplayUvs GetDisplayUvs(ScreenOrientation orientation) const = 0;
  // The main camera's projection for this frame's screen (the camera image's field of view,
  // cropped like the display UVs), mapping camera space to OpenGL clip space.
  virtual Mat4 ProjectionMatrix(float nearClip, float farClip) const = 0;

  // CPU images; each comes back not valid when the runtime has none for this frame.
  virtual ArCpuImage AcquireCameraImage() const = 0;  // YUV 4:2:0: planes Y, U, V
  virtual ArCpuImage AcquireCameraRgba() const = 0;   // for the camera texture
  virtual ArCpuImage AcquireDepthImage() const = 0;
  virtual ArCpuImage AcquireRawDepthImage() const = 0;
  virtual ArCpuImage AcquireRawDepthConfidenceImage() const = 0;
};

}  // namespace kelvaron
