/*
 * Supplies the depth tests with a scripted depth source and an engine wired to use it. Script
 * fills the public images, and each update copies one of them into the private array that the
 * const getters return, so a newly scripted image stays unseen until that update is called. The
 * HubTest constructor writes a config naming the source, then sets up the scene, session, screen
 * and main camera. Tests call StartHub, reach the source through Fake, script an image and step
 * the engine again.
 */
#include "depth_test_support.hpp"

#include <unistd.h>

#include <fstream>

#include "depth/depth_source.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron::testing {
namespace {

template <typename T>
void Fill(std::shared_ptr<Texture2D>& texture, const std::vector<T>& values, int width, int height,
          TextureFormat format) {
  if (!texture) texture = std::make_shared<Texture2D>(width, height, format, false);
  // An existing texture is resized in place, so the caller's shared pointer keeps pointing at the
  // same object.
  if (texture->Width() != width || texture->Height() != height || texture->Format() != format)
    texture->Reinitialize(width, height, format, false);
  texture->LoadRawTextureData(values.data(), values.size() * sizeof(T));
  texture->Apply();
}

}  // namespace

void FakeDepthDataSource::Script(int width, int height, std::int16_t base) {
  Width = width;
  Height = height;
  const std::size_t n = static_cast<std::size_t>(width * height);
  Depth.resize(n);
  RawDepth.resize(n);
  Confidence.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Depth[i] = static_cast<std::int16_t>(base + static_cast<int>(i));
    // Odd pixels get zero depth and zero confidence together. With base 1000, pixels 0, 1 and 2
    // hold raw depths 1500, 0 and 1502 and confidences 100, 0 and 102.
    RawDepth[i] = i % 2 ? 0 : static_cast<std::int16_t>(base + 500 + static_cast<int>(i));
    Confidence[i] = i % 2 ? 0 : static_cast<std::uint8_t>(100 + i);
  }
}

void FakeDepthDataSource::UpdateDepthTexture(std::shared_ptr<Texture2D>& texture) {
  ++calls.depthTexture;
  order.push_back("depth-texture");
  // With nothing scripted, the call is still counted and logged, but the texture and _initialized
  // stay as they were, so the intrinsics and dimensions keep reading as zero.
  if (Depth.empty()) return;
  _depth = Depth;
  _initialized = true;
  Fill(texture, _depth, Width, Height, TextureFormat::RGB565);
}

void FakeDepthDataSource::UpdateRawDepthTexture(std::shared_ptr<Texture2D>& texture) {
  ++calls.rawDepthTexture;
  order.push_back("raw-texture");
  if (RawDepth.empty()) return;
  _raw = RawDepth;
  _initialized = true;
  Fill(texture, _raw, Width, Height, TextureFormat::RGB565);
}

void FakeDepthDataSource::UpdateConfidenceTexture(std::shared_ptr<Texture2D>& texture) {
  ++calls.confidenceTexture;
  order.push_back("confidence-texture");
  if (Confidence.empty()) return;
  _confidence = Confidence;
  _initialized = true;
  Fill(texture, _confidence, Width, Height, TextureFormat::R8);
}

const std::vector<std::int16_t>& FakeDepthDataSource::UpdateDepthArray() {
  ++calls.depthArray;
  order.push_back("depth-array");
  // Unlike the texture updates, this leaves _initialized alone. An empty script returns the
  // previously copied array.
  if (!Depth.empty()) _depth = Depth;
  return _depth;
}

const std::vector<std::int16_t>& FakeDepthDataSource::UpdateRawDepthArray() {
  ++calls.rawDepthArray;
  order.push_back("raw-array");
  if (!RawDepth.empty()) _raw = RawDepth;
  return _raw;
}

const std::vector<std::uint8_t>& FakeDepthDataSource::UpdateConfidenceArray() {
  ++calls.confidenceArray;
  order.push_back("confidence-array");
  if (!Confidence.empty()) _confidence = Confidence;
  return _confidence;
}

KELVARON_REGISTER_CLASS(FakeDepthDataSource, [](auto&) {});

std::filesystem::path MakeAssetRoot(const std::string& className) {
  static int counter = 0;
  auto root =
      std::filesystem::temp_directory_path() /
      ("kelvaron_depth_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  // The process id and counter keep roots distinct, but an id can be reused, so leftovers from an
  // earlier run are cleared first.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "resources");
  if (!className.empty()) {
    std::ofstream out(root / "resources" / "DepthDataSourceConfig.json");
    out << R"({"class": "DepthDataSourceConfig", "settings": {"DepthSourceClassName": ")"
        << className << R"("}})";
  }
  return root;
}

HubTest::HubTest(const std::string& sourceClass) {
  root = MakeAssetRoot(sourceClass);
  engine.GetAssets().SetRoot(root);
  engine.CreateScene("test");
  engine.Provide<IArSession>(&session);
  engine.GetInput().SetScreenSize(540, 1170);
  engine.GetInput().SetOrientation(ScreenOrientation::Portrait);
  cameraObject = engine.CreateObject("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<Camera>();
}

HubTest::~HubTest() {
  // Shut down here, while the session handed over by pointer still exists: it is declared after
  // the engine and so is destroyed before it.
  engine.Shutdown();
  std::error_code ec;
  // The error_code overload reports failure without throwing, since an exception leaving a
  // destructor would end the test process.
  std::filesystem::remove_all(root, ec);
}

void HubTest::StartHub() {
  DepthSource::Initialized();  // the attach check adds the hub
  Step();
}

FakeDepthDataSource* HubTest::Fake() {
  return dynamic_cast<FakeDepthDataSource*>(DepthSource::DepthDataSource());
}

}  // namespace kelvaron::testing
