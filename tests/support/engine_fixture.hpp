#pragma once
// Test helpers for code that runs on the engine: a fixture with an engine on fixed 0.02 s frames
// (one physics step per frame) and a log capture, and a temporary folder for the scene, template
// and resource files a test writes.
//
//   class MyTest : public kelvaron::testing::EngineFixture {};
//   TEST_F(MyTest, Spins) {
//     auto* s = Create("Cube")->AddComponent<Spinner>();
//     Frames(10);
//     EXPECT_FALSE(log.Contains("failed"));
//   }
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/log.hpp"
#include "engine/engine.hpp"

namespace kelvaron::testing {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  // Writes `text` to `relative` under the folder (making subfolders); returns the full path.
  std::filesystem::path Write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path _path;
};

class EngineFixture : public ::testing::Test {
 protected:
  static constexpr float kFrameTime = 0.02f;

  EngineFixture();
  ~EngineFixture() override;

  // Runs `count` frames of kFrameTime.
  void Frames(int count = 1);
  // An empty active object in the active scene.
  SceneObject* Create(const std::string& name) { return engine.CreateObject(name); }
  // Makes the temporary folder the asset root, so that files written there load by relative path.
  void UseTempAssets() { engine.GetAssets().SetRoot(files.Path()); }
  // How many live (not destroyed) objects have this name, active or not.
  int LiveObjectsNamed(const std::string& name) const;

  LogCapture log;
  Engine engine;
  TempDir files;
  Scene* scene = nullptr;  // "Test", the active scene
};

}  // namespace kelvaron::testing
