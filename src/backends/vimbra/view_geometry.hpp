#pragma once
// How the sensor's images meet each other and the screen: the texture UV space that the camera
// texture and the depth images share, the screen rotation, the part of the view that the screen
// shows, the display UVs, the main camera's projection, and the rays of pixels.
//
// Directions are written as tangents (x / z, y / z, 1): in the sensor frame for image pixels, in
// the screen-oriented camera frame for screen points (frames as in platform/ar/ar_frame.hpp).
//
// The texture UV space is laid out by the depth images, whose consumers map depth UV to a pixel
// by truncation, x = int(u * (Wd - 1)), and back-project pixel x with the texture intrinsics
// scaled by (depth size / texture size). So depth pixel x owns the UV cell from x / (Wd - 1) to
// (x + 1) / (Wd - 1) and looks, at the cell's centre, along the ray of those scaled intrinsics:
// truncation then finds the pixel nearest to any UV, and a screen point reprojected through the
// depth image is off by at most half a depth pixel. (The GPU, which samples texel centres at
// (x + 0.5) / Wd, sees the depth image up to one texel to the right and down of that.) The camera
// texture is rendered to agree: texel i, which the GPU samples at (i + 0.5) / W, shows the ray
// of that UV; the camera image's own pixel intrinsics (ImageIntrinsics) follow from that and
// differ from the texture intrinsics by a fraction of a pixel.
#include "engine/input.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::vimbra {

// The four orientations the screen can take; anything else is not one of them.
bool IsKnownOrientation(ScreenOrientation o);
// Angle about Z, in degrees, of the rotation from sensor axes to camera axes: 0 landscape left,
// -90 portrait, +90 portrait upside down, 180 landscape right (0 for other values).
int ScreenRotationDegrees(ScreenOrientation o);
Quat ScreenRotation(ScreenOrientation o);
// (x, y) of sensor axes expressed in camera axes, and back.
Vec2 SensorToCameraAxes(ScreenOrientation o, Vec2 v);
Vec2 CameraToSensorAxes(ScreenOrientation o, Vec2 v);
// The screen size of the same screen turned to `o`: width and height swap between portrait and
// landscape orientations.
Vec2i ScreenSizeFor(ScreenOrientation from, Vec2i size, ScreenOrientation to);

// The ray of an image pixel (column, row) with whole-coordinate pixel centres.
Vec3 ImagePixelRay(const CameraIntrinsics& intrinsics, Vec2 pixel);
// Intrinsics of an image of another size over the same view: focal length and principal point
// scaled by the size ratio, in float, as the depth data source derives the depth intrinsics.
CameraIntrinsics ScaleIntrinsics(const CameraIntrinsics& intrinsics, Vec2i size);

// The texture UV space shared by the camera texture and the depth images (see above).
class TextureSpace {
 public:
  TextureSpace(const CameraIntrinsics& texture, Vec2i depthSize);
  const CameraIntrinsics& Texture() const { return _texture; }
  const CameraIntrinsics& Depth() const { return _depth; }
  Vec3 RayOfUv(Vec2 uv) const;
  Vec2 UvOfRay(const Vec3& sensorDirection) const;  // z > 0
  // The ray shown by camera image pixel (column, row).
  Vec3 CameraPixelRay(int column, int row) const;
  // The camera image's pixel intrinsics: CameraPixelRay(x, y) == ImagePixelRay(these, (x, y)).
  CameraIntrinsics ImageIntrinsics() const;

 private:
  CameraIntrinsics _texture;
  CameraIntrinsics _depth;
  Vec2 _span;
};

// The screen's extent as tangents of the camera frame: screen UV (0, 0) looks along
// (min.x, min.y, 1), (1, 1) along (max.x, max.y, 1). It is the view of texture UV 0..1 turned to
// the screen and cropped, centred, to the screen's aspect (both as pixel-centre spans).
struct ViewWindow {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
};
ViewWindow ComputeViewWindow(const TextureSpace& space, ScreenOrientation o, Vec2i screen);
Vec3 ScreenUvRay(const ViewWindow& window, Vec2 screenUv);  // camera frame
DisplayUvs ComputeDisplayUvs(const TextureSpace& space, ScreenOrientation o, Vec2i screen);
// Perspective projection of the window into OpenGL clip space.
Mat4 ProjectionMatrix(const ViewWindow& window, float nearClip, float farClip);

}  // namespace kelvaron::vimbra
