/*
 * Turns plain public fields into the answers of the session and frame interfaces. A test fills the
 * fields of the session's one frame object, and the code under test reaches that same object
 * through Frame(), so a change shows on the next call with no step to publish it. Depth and camera
 * images are built anew on each request from copies of the samples, while poses, intrinsics and
 * tracking state are fixed. The session keeps the enabled state and tells its listeners when it
 * changes.
 */
#pragma once
// A scripted AR session for unit tests of the binders, background providers and the occlusion
// effect: display UVs, depth images and the enabled state are set by the test.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ar/ar_session.hpp"

namespace kelvaron::testing {

class FakeArFrame : public IArFrame {
 public:
  DisplayUvs Uvs{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  // Depth images, width x height millimetres, row 0 first; empty: not available.
  int DepthWidth = 0, DepthHeight = 0, RowPadding = 0;  // padding in bytes after each row
  // Both share DepthWidth, DepthHeight and RowPadding. Unless empty, each needs at least width *
  // height samples, because Image() indexes them without a check.
  std::vector<std::uint16_t> Depth, RawDepth;
  // The RGBA camera image, CameraWidth x CameraHeight, rows packed; empty: not available.
  int CameraWidth = 0, CameraHeight = 0;
  std::vector<std::uint8_t> CameraRgba;
  // Counts the depth and raw depth images handed out; requests that find no samples and camera
  // images do not count.
  int Acquired = 0;

  std::int64_t TimestampNs() const override { return 0; }
  TrackingState CameraTrackingState() const override { return TrackingState::Tracking; }
  Pose CameraPose() const override { return {}; }
  Pose SensorPose() const override { return {}; }
  CameraIntrinsics TextureIntrinsics() const override { return {}; }
  CameraIntrinsics ImageIntrinsics() const override { return {}; }
  ScreenOrientation Orientation() const override { return ScreenOrientation::Portrait; }
  Vec2i ScreenSize() const override { return {540, 1170}; }
  DisplayUvs GetDisplayUvs() const override { return Uvs; }
  DisplayUvs GetDisplayUvs(ScreenOrientation) const override { return Uvs; }
  Mat4 ProjectionMatrix(float, float) const override { return Mat4(1.0f); }
  ArCpuImage AcquireCameraImage() const override { return {}; }
  ArCpuImage AcquireCameraRgba() const override {
    if (CameraRgba.empty()) return {};
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(CameraRgba);
    ArImagePlane plane{bytes->data(), static_cast<int>(bytes->size()), CameraWidth * 4, 4};
    return ArCpuImage(ArImageKind::CameraRgba, CameraWidth, CameraHeight, 0, {plane}, bytes);
  }
  ArCpuImage AcquireDepthImage() const override { return Image(ArImageKind::Depth, Depth); }
  ArCpuImage AcquireRawDepthImage() const override {
    return Image(ArImageKind::RawDepth, RawDepth);
  }
  ArCpuImage AcquireRawDepthConfidenceImage() const override { return {}; }

 private:
  ArCpuImage Image(ArImageKind kind, const std::vector<std::uint16_t>& samples) const {
    if (samples.empty()) return {};
    ++const_cast<FakeArFrame*>(this)->Acquired;
    const int rowStride = DepthWidth * 2 + RowPadding;
    // Padding keeps the 0xEE fill, so a reader that ignores the row stride picks up 0xEEEE, 61166
    // mm, instead of a harmless-looking 0.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(rowStride) * DepthHeight, std::uint8_t{0xEE});
    for (int y = 0; y < DepthHeight; ++y)
      for (int x = 0; x < DepthWidth; ++x) {
        const std::uint16_t v = samples[static_cast<std::size_t>(y * DepthWidth + x)];
        (*bytes)[static_cast<std::size_t>(y * rowStride + x * 2)] = v & 0xFF;
        (*bytes)[static_cast<std::size_t>(y * rowStride + x * 2 + 1)] = v >> 8;
      }
    // The size leaves out the padding after the last row: width 3, height 2 and padding 2 give a
    // stride of 8 and a size of 8 + 6 = 14, in a buffer of 16.
    ArImagePlane plane{bytes->data(), rowStride * (DepthHeight - 1) + DepthWidth * 2, rowStride, 2};
    return ArCpuImage(kind, DepthWidth, DepthHeight, 0, {plane}, bytes);
  }
};

class FakeArSession : public IArSession {
 public:
  FakeArFrame FrameData;

  SessionStatus Status() const override { return SessionStatus::Tracking; }
  bool IsEnabled() const override { return _enabled; }
  void SetEnabled(bool enabled) override {
    if (enabled == _enabled) return;
    // Stored before the calls, so a listener that asks IsEnabled() sees the new state.
    _enabled = enabled;
    for (auto& [id, listener] : _listeners) listener(enabled);
  }
  int AddEnabledListener(std::function<void(bool)> listener) override {
    // Ids count up from 1 and are not reused, so removing an old id again cannot drop a later
    // listener.
    _listeners[_next] = std::move(listener);
    return _next++;
  }
  void RemoveEnabledListener(int id) override { _listeners.erase(id); }
  int ListenerCount() const { return static_cast<int>(_listeners.size()); }
  ArSessionConfig Config() const override { return {}; }
  void SetConfig(const ArSessionConfig&) override {}
  bool IsDepthModeSupported(DepthMode) const override { return true; }
  const IArFrame& Frame() const override { return FrameData; }
  const ArNativeSession* NativeSession() const override { return nullptr; }

 private:
  bool _enabled = true;
  std::map<int, std::function<void(bool)>> _listeners;
  int _next = 1;
};

}  // namespace kelvaron::testing
