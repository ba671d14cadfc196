/*
 * Produces a demo's tile by driving a real app session through a tour of one stop. A scratch
 * folder takes the session's data, a reordered copy of the base scene and the tour's captures. The
 * session loads that scene, the tour driver works the input script around each step, and a frame
 * sink hands it the rendered image. When the tour ends, its report decides between a failure
 * message and the sheet frame, scaled and encoded as PNG.
 */
#include "demo_tile.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app_session.hpp"
#include "backends/desktop/input_script_player.hpp"
#include "backends/gl/gl_renderer.hpp"
#include "contact_sheet.hpp"
#include "engine/json_file.hpp"
#include "core/file_read.hpp"
#include "core/image.hpp"
#include "core/log.hpp"
#include "tour_driver.hpp"
#include "tour_options.hpp"
#include "ui/demo_catalog.hpp"

namespace kelvaron::app {
namespace {

// A folder of its own under the system's scratch folder, removed with this object.
class ScratchFolder {
 public:
  // mkdtemp replaces the X's in the string itself, so the pattern must be writable. On failure
  // `_path` stays empty, which callers test, and `_error` holds the reason.
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaron-tile-XXXXXX").string();
    if (mkdtemp(pattern.data())) _path = pattern;
    else _error = std::strerror(errno);
  }
  // The error code overload keeps a failed removal from throwing out of the destructor.
  ~ScratchFolder() {
    std::error_code ec;
    if (!_path.empty()) std::filesystem::remove_all(_path, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return _path; }
  const std::string& Error() const { return _error; }

 private:
  std::filesystem::path _path;
  std::string _error;
};

// The quick tour's session: a steady frame clock, headless, the app's quit not ending it.
RunOptions TileSession(const evaluation::EvaluationCell& cell, const std::filesystem::path& dataDir) {
  RunOptions session;
  session.world = cell.world;
  session.sensor = cell.sensor;
  session.seed = cell.seed;
  session.fixedDt = 1.0 / 30.0;
  session.headless = true;
  session.quitEndsRun = false;
  session.dataDir = dataDir.string();
  return session;
}

// Puts the demo first in every demo catalog's order below `node`.
void PutFirst(json::Json& node, const std::string& name) {
  // Walks arrays and objects; any other value ends the recursion.
  if (node.is_array())
    for (json::Json& child : node) PutFirst(child, name);
  if (!node.is_object()) return;
  if (node.value("type", "") == "DemoCatalog") {
    // The rest of the order is kept and the demo's old place dropped: [a, b, c] with b becomes [b,
    // a, c]. A catalog without an order gets [b].
    json::Json order = json::Json::array({name});
    for (const json::Json& o : node["settings"].value("Order", json::Json::array()))
      if (o != name) order.push_back(o);
    node["settings"]["Order"] = order;
  }
  for (auto& [key, value] : node.items()) PutFirst(value, name);
}

// A copy of the base scene, in `folder`, whose carousel lists the demo first: the ring starts on
// it, so the run turns nothing (a far demo takes a drag per item otherwise, a second each). The
// demo is named by its scene file's name or by the name inside it.
Result<std::filesystem::path> BaseWithDemoFirst(const std::filesystem::path& assets, const std::string& demo,
                                                const std::filesystem::path& folder) {
  const auto read = [](const std::filesystem::path& path) -> Result<json::Json> {
    auto text = ReadRegularFile(path);
    if (!text) return Fail(text.Error());
    return json::Parse<json::Json>(*text, path.string());
  };
  std::string name = demo;
  // A file that cannot be read is no error here: `demo` is then taken to be the name inside the
  // scene.
  if (auto file = read(assets / "scenes" / "demos" / (demo + ".json"))) name = file->value("name", demo);
  auto base = read(assets / "scenes" / "base.json");
  if (!base) return Fail(base.Error());
  PutFirst(*base, name);
  const std::filesystem::path path = folder / "base.json";
  std::ofstream out(path);
  out << base->dump();
  // Closing flushes the buffer, so a write that fails late, as on a full disk, is seen by the test
  // below.
  out.close();
  if (!out) return Fail("cannot write " + path.string());
  return path;
}

}  // namespace

Result<std::vector<std::uint8_t>> DemoTilePng(const evaluation::EvaluationCell& cell) {
  // Declared before the session so that it is destroyed after it: the folder goes only once
  // nothing runs in it.
  ScratchFolder scratch;
  if (scratch.Path().empty()) return Fail("cannot make a scratch folder for the tile: " + scratch.Error());
  auto created = AppSession::Create(TileSession(cell, scratch.Path() / "data"));
  if (!created) return Fail(created.Error());
  AppSession& session = **created;
  Engine& engine = session.GetEngine();
  auto base = BaseWithDemoFirst(engine.GetAssets().Root(), cell.demo, scratch.Path());
  if (!base) return Fail(base.Error());
  if (std::string failed = engine.LoadScene(base->string()); !failed.empty()) return Fail(failed);
  auto* catalog = engine.FindObjectOfType<DemoCatalog>();
  if (!catalog) return Fail("the base scene has no demo catalog");
  std::vector<TourStop> stops = ReadTourStops(*catalog);
  // Leaves the tour just the stops that match the demo, so its first report is the demo's.
  std::erase_if(stops, [&](const TourStop& s) { return !Names(s, cell.demo); });
  if (stops.empty()) return Fail("no demo \"" + cell.demo + "\" on the carousel");

  InputScriptPlayer& player = session.EnsureScript();
  player.SetKeepGoing(true);
  TourDriverOptions driving;
  driving.quick = true;
  driving.framesPerDemo = kQuickFramesPerDemo;
  driving.captureDirectory = scratch.Path().string();
  TourDriver tour(engine, player, std::move(stops), driving, [](const std::string&) {});
  player.SetCaptureHandler([&tour](const std::string& name, std::string& err) { return tour.Capture(name, err); });
  const int logSink = Log::AddSink([&tour](const LogEntry& e) { tour.OnLog(e); });
  Image8 frame;
  GlRenderDevice& device = session.Renderer()->Device();
  // Each new frame replaces the last, so `frame` holds the latest image when AfterFrame gets it.
  const int frameSink = device.AddFrameSink([&frame](const Image8& f) { frame = f; });
  bool stepped = true;
  // Ends when the session stops stepping, the tour is done or a capture cannot be written; the
  // checks after the loop tell these apart.
  while (stepped && !tour.Done() && tour.WriteFailure().empty()) {
    tour.BeforeFrame();
    // BeforeFrame can finish the tour, and then no further frame is stepped.
    if (tour.Done()) break;
    stepped = session.Step();
    tour.AfterFrame(0, 0, frame);
  }
  // Both sinks refer to locals, so they are removed before any of the returns below.
  device.RemoveFrameSink(frameSink);
  Log::RemoveSink(logSink);

  // Must come first: front() on an empty list is undefined.
  if (tour.Reports().empty()) return Fail("the app stopped before the demo was reached");
  const DemoReport& report = tour.Reports().front();
  const Image8& sheet = tour.SheetFrames().front();
  if (!tour.WriteFailure().empty()) return Fail("cannot write the tour's captures: " + tour.WriteFailure());
  if (!report.loaded) return Fail(report.failure.empty() ? "the demo did not load" : report.failure);
  if (sheet.Empty()) return Fail("the demo left no frame for the sheet");
  // 1280x720 gives 720 * 240 / 1280 = 135. At least 1, as a very wide frame would round down to 0.
  // Frames no wider than the tile are encoded unscaled.
  const int height = std::max(1, sheet.height * kTileWidth / sheet.width);
  return EncodePng(sheet.width > kTileWidth ? ScaleDown(sheet, kTileWidth, height) : sheet);
}

}  // namespace kelvaron::app
