#pragma once
// Test doubles for the depth hub: a scripted data source (registered by class name, so that a
// config asset can name it), a scripted AR session for display UVs and intrinsics, and a fixture
// with an engine, a main camera and a resource folder of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "depth/depth_data_source.hpp"
#include "engine/engine.hpp"
#include "engine/object.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron::testing {

// Counts every call; an update copies the scripted image (when present) into its array and the
// texture, as a source does, so tests see what was refreshed and when.
class FakeDepthDataSource : public Reflectable, public IDepthDataSource {
 public:
  // The image the runtime "has" this frame; empty depth means none.
  int Width = 4;
  int Height = 3;
  std::vector<std::int16_t> Depth;
  std::vector<std::int16_t> RawDepth;
  std::vector<std::uint8_t> Confidence;
  bool NewRaw = false;
  float RegionConfidence = 0.25f;
  Vec2 Focal{2.0f, 2.0f};
  Vec2 Principal{1.5f, 1.0f};

  struct Calls {
    int depthTexture = 0, rawDepthTexture = 0, confidenceTexture = 0;
    int depthArray = 0, rawDepthArray = 0, confidenceArray = 0;
    int newRaw = 0;
  } calls;
  // Order of every update, e.g. "raw-texture", "confidence-texture", "depth-texture".
  std::vector<std::string> order;

  bool Initialized() const override { return _initialized; }
  const std::vector<std::int16_t>& DepthArray() const override { return _depth; }
  const std::vector<std::int16_t>& RawDepthArray() const override { return _raw; }
  const std::vector<std::uint8_t>& ConfidenceArray() const override { return _confidence; }
  Vec2 FocalLength() const override { return _initialized ? Focal : Vec2(0.0f); }
  Vec2 PrincipalPoint() const override { return _initialized ? Principal : Vec2(0.0f); }
  Vec2i ImageDimensions() const override { return _initialized ? Vec2i(Width, Height) : Vec2i(0); }

  void UpdateDepthTexture(std::shared_ptr<Texture2D>& texture) override;
  void UpdateRawDepthTexture(std::shared_ptr<Texture2D>& texture) override;
  void UpdateConfidenceTexture(std::shared_ptr<Texture2D>& texture) override;
  const std::vector<std::int16_t>& UpdateDepthArray() override;
  const std::vector<std::int16_t>& UpdateRawDepthArray() override;
  const std::vector<std::uint8_t>& UpdateConfidenceArray() override;
  bool NewRawDepthAvailable() override {
    ++calls.newRaw;
    order.push_back("new-raw");
    return NewRaw;
  }
  float GetRegionConfidence(const RectI&) override { return RegionConfidence; }

  // Fills Depth, RawDepth and Confidence with distinct values (raw: every other pixel a hole).
  void Script(int width, int height, std::int16_t base);

 private:
  bool _initialized = false;
  std::vector<std::int16_t> _depth, _raw;
  std::vector<std::uint8_t> _confidence;
};

// Display UVs and texture intrinsics chosen by the test; no native session.
class FakeArFrame : public IArFrame {
 public:
  DisplayUvs Uvs{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  CameraIntrinsics Texture{{500, 500}, {320, 240}, {640, 480}};

  std::int64_t TimestampNs() const override { return 0; }
  TrackingState CameraTrackingState() const override { return TrackingState::Tracking; }
  Pose CameraPose() const override { return {}; }
  Pose SensorPose() const override { return {}; }
  CameraIntrinsics TextureIntrinsics() const override { return Texture; }
  CameraIntrinsics ImageIntrinsics() const override { return Texture; }
  ScreenOrientation Orientation() const override { return ScreenOrientation::Portrait; }
  Vec2i ScreenSize() const override { return {540, 1170}; }
  DisplayUvs GetDisplayUvs() const override { return Uvs; }
  DisplayUvs GetDisplayUvs(ScreenOrientation) const override { return Uvs; }
  Mat4 ProjectionMatrix(float, float) const override { return Mat4(1.0f); }
  ArCpuImage AcquireCameraImage() const override { return {}; }
  ArCpuImage AcquireCameraRgba() const override { return {}; }
  ArCpuImage AcquireDepthImage() const override { return {}; }
  ArCpuImage AcquireRawDepthImage() const override { return {}; }
  ArCpuImage AcquireRawDepthConfidenceImage() const override { return {}; }
};

class FakeArSession : public IArSession {
 public:
  FakeArFrame FrameData;

  SessionStatus Status() const override { return SessionStatus::Tracking; }
  bool IsEnabled() const override { return true; }
  void SetEnabled(bool) override {}
  int AddEnabledListener(std::function<void(bool)>) override { return 0; }
  void RemoveEnabledListener(int) override {}
  ArSessionConfig Config() const override { return {}; }
  void SetConfig(const ArSessionConfig&) override {}
  bool IsDepthModeSupported(DepthMode) const override { return true; }
  const IArFrame& Frame() const override { return FrameData; }
  const ArNativeSession* NativeSession() const override { return nullptr; }
};

// Writes resources/DepthDataSourceConfig.json naming `className` under a fresh folder that becomes
// the engine's asset root (empty name: no config at all).
std::filesystem::path MakeAssetRoot(const std::string& className);

// An engine with a scene, a main camera and the fake session; the hub's class state is reset
// before and after, and the config names FakeDepthDataSource unless a test says otherwise.
class HubTest : public ::testing::Test {
 protected:
  explicit HubTest(const std::string& sourceClass = "FakeDepthDataSource");
  ~HubTest() override;

  // Starts the hub (through the attach check) and runs its first frame.
  void StartHub();
  // The hub's data source as the fake (null when it is something else).
  static FakeDepthDataSource* Fake();
  void Step() { engine.Step(1.0f / 30.0f); }

  LogCapture log;
  Engine engine;
  FakeArSession session;
  SceneObject* cameraObject = nullptr;
  std::filesystem::path root;
};

}  // namespace kelvaron::testing
