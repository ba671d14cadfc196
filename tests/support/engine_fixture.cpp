/*
 * Gives each test an engine with a fixed frame time, an active scene and its own folder on disk.
 * The shared call log is process-wide, so the fixture empties it at both ends and no test sees
 * another's calls.
 */
#include "engine_fixture.hpp"

#include <atomic>
#include <fstream>
#include <random>

#include "recording_component.hpp"

namespace kelvaron::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The random number separates test processes running at once; the counter separates folders
  // within one process.
  std::random_device seed;
  _path = std::filesystem::temp_directory_path() /
          ("kelvaron-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& text) const {
  auto full = _path / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << text;
  return full;
}

EngineFixture::EngineFixture() {
  engine.GetTime().SetFixedFrameTime(kFrameTime);
  scene = engine.CreateScene("Test");
  CallLog::Shared().Clear();
}

EngineFixture::~EngineFixture() {
  engine.Shutdown();
  CallLog::Shared().Clear();
}

void EngineFixture::Frames(int count) {
  for (int i = 0; i < count; ++i) engine.Step();
}

int EngineFixture::LiveObjectsNamed(const std::string& name) const {
  int n = 0;
  for (auto& o : engine.Objects()) n += !o->IsDestroyed() && o->Name() == name;
  return n;
}

}  // namespace kelvaron::testing
