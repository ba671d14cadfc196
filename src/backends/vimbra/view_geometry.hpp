#pragma once
// How the sensor's images meet the screen: the screen rotation, the part of the camera image that
// the screen shows, the display UVs, the main camera's projection, and the rays of screen and
// image pixels.
//
// Directions are written as tangents (x / z, y / z, 1): in the sensor frame for image pixels, in
// the screen-oriented camera frame for screen points (frames as in platform/ar/ar_frame.hpp).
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

// The direction of image pixel (column, row), and the pixel of a direction (z > 0).
Vec3 ImagePixelRay(const CameraIntrinsics& camera, Vec2 pixel);
Vec2 ImagePixelOfRay(const CameraIntrinsics& camera, const Vec3& sensorDirection);
// Texture UV of an image position (u = column / (width - 1), v = row / (height - 1)) and back.
Vec2 PixelToTextureUv(const CameraIntrinsics& camera, Vec2 pixel);
Vec2 TextureUvToPixel(const CameraIntrinsics& camera, Vec2 uv);
// Intrinsics of an image of another size over the same view: focal length and principal point
// scaled by the size ratio (how depth intrinsics follow from the camera texture's).
CameraIntrinsics ScaleIntrinsics(const CameraIntrinsics& camera, Vec2i size);

// The screen's extent as tangents of the camera frame: screen UV (0, 0) looks along
// (min.x, min.y, 1), (1, 1) along (max.x, max.y, 1). It is the camera image turned to the screen
// and cropped, centred, to the screen's aspect (pixel centres at the edges).
struct ViewWindow {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
};
ViewWindow ComputeViewWindow(const CameraIntrinsics& camera, ScreenOrientation o, Vec2i screen);
Vec3 ScreenUvRay(const ViewWindow& window, Vec2 screenUv);  // camera frame
DisplayUvs ComputeDisplayUvs(const CameraIntrinsics& camera, ScreenOrientation o, Vec2i screen);
// Perspective projection of the window into OpenGL clip space.
Mat4 ProjectionMatrix(const ViewWindow& window, float nearClip, float farClip);

}  // namespace kelvaron::vimbra
