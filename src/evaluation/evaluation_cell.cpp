/*
 * Runs one cell: opens the simulated world under the cell's sensor and seed, steps it along its
 * camera path, shows evenly spread frames to the demo's judge and gathers scores, plot data and
 * optional pictures into one result. The depth map's judge looks at the same frames when the
 * demo's own has no errors to plot. Rendered scores are appended after the frame scores, and the
 * tile is made last. The JSON functions write the result and read it back, which is how a child
 * process hands it to the grid.
 */
#include "evaluation/evaluation_cell.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra/world_loader.hpp"
#include "core/file_read.hpp"
#include "evaluation/cell_pictures.hpp"
#include "evaluation/frame_judge.hpp"

namespace kelvaron::evaluation {
namespace {

// An existing file wins over a profile of the same name: "phone" becomes sensors/phone.json under
// the asset root only when no regular file is called "phone".
std::string SensorFile(const std::string& nameOrPath) {
  if (IsRegularFile(nameOrPath)) return nameOrPath;
  return (vimbra::AssetRoot() / "sensors" / (nameOrPath + ".json")).string();
}

// Bound and pass are written only for a score that has a limit; ScoreFromJson reads a missing
// bound back as a score without one.
OrderedJson ScoreToJson(const Score& s) {
  OrderedJson j{{"name", s.name}, {"unit", s.unit}, {"value", s.value}};
  if (s.limit) {
    j["bound"] = {{"kind", s.kind == Bound::Kind::AtLeast ? "at least" : "at most"},
                  {"limit", *s.limit}};
    j["pass"] = s.pass;
  }
  return j;
}

Result<Score> ScoreFromJson(const Json& j) {
  if (!j.is_object() || !j.contains("name") || !j.contains("value"))
    return Fail("a score needs \"name\" and \"value\", got " + json::Describe(j));
  Score s;
  s.name = j.value("name", "");
  s.unit = j.value("unit", "");
  // A value that is not a number (a judge that saw nothing) is written as null.
  s.value = j["value"].is_number() ? j["value"].get<double>() : std::nan("");
  // Any kind other than "at most" is read as at least, and a bound without a pass counts as
  // failed.
  if (j.contains("bound")) {
    s.limit = j["bound"].value("limit", 0.0);
    s.kind = j["bound"].value("kind", "") == "at most" ? Bound::Kind::AtMost : Bound::Kind::AtLeast;
    s.pass = j.value("pass", false);
  }
  return s;
}

// An image that cannot be encoded becomes an empty vector, so a missing picture does not fail the
// cell.
std::vector<std::uint8_t> Png(const Image8& image) {
  auto png = EncodePng(image);
  return png ? std::move(png).Value() : std::vector<std::uint8_t>{};
}

// The pictures of the first, middle and last judged frames.
void Picture(const JudgedFrame& frame, long long judged, long long frames, CellResult& result) {
  // `judged` counts from 0: of 30 frames, 0, 15 and 29 are pictured. With a single frame the three
  // positions coincide and it is pictured once.
  if (judged != 0 && judged != frames / 2 && judged != frames - 1) return;
  if (judged == frames / 2) result.viewPng = Png(CameraPicture(frame.frame));
  if (result.errorPngs.size() < 3) result.errorPngs.push_back(Png(DepthErrorPicture(frame)));
}

}  // namespace

FileVersion VersionOf(const std::string& path) {
  FileVersion v{path, ""};
  auto bytes = ReadRegularFile(path);
  if (!bytes) return v;
  std::uint64_t h = 14695981039346656037ull;
  // The bytes are taken as unsigned; a sign-extended byte above 127 would flip the upper bits of h
  // and give a different hash.
  for (unsigned char c : *bytes) h = (h ^ c) * 1099511628211ull;
  char text[32];
  std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(h));
  v.hash = text;
  return v;
}

// An empty list of scores passes, since all_of holds for no elements.
bool CellResult::Pass() const {
  return std::all_of(scores.begin(), scores.end(), [](const Score& s) { return s.pass; });
}

Result<CellResult> RunCell(const EvaluationCell& cell, const CellOptions& cellOptions) {
  const auto started = std::chrono::steady_clock::now();
  const JudgeEntry* entry = FindJudge(cell.demo);
  if (!entry) return Fail("no judge for the demo \"" + cell.demo + "\"");
  if (cell.frames < 1) return Fail("a cell judges at least 1 frame, got " + std::to_string(cell.frames));
  vimbra::VimbraRuntimeOptions options;
  options.sensorProfile = cell.sensor;
  options.sensors.seed = cell.seed;
  // Cells are what runs in parallel: each renders its sensor images on its own thread.
  options.sensors.threads = 1;
  options.sensors.rasterizer = GlSensorRasterizers();
  options.orientation = ScreenOrientation::LandscapeLeft;
  auto runtime = vimbra::VimbraRuntime::Create(cell.world, options);
  if (!runtime) return Fail("cannot open world \"" + cell.world + "\": " + runtime.Error());
  vimbra::VimbraRuntime& r = **runtime;
  // Without this check a demo judged only in its scene would come back with no scores at all,
  // which Pass() counts as passed.
  if (!entry->make && !(entry->scene && cellOptions.scenes))
    return Fail("the demo \"" + cell.demo + "\" is judged only in its scene, which this run leaves out");
  std::unique_ptr<FrameJudge> judge = entry->make ? entry->make() : nullptr;
  // A judge without per-pixel errors (shares of right answers), or none, has the depth's own plotted.
  std::unique_ptr<FrameJudge> plotted = judge && judge->Errors() ? nullptr : FindJudge("depth_map")->make();

  // The judged frames are spread over the whole camera path.
  const auto& path = r.GetWorld().cameraPath;
  const double dt = kJudgedFrameTime;
  const long long frames = cell.frames;
  // There are at least as many steps as frames, so a short path, or an empty one taken as 1
  // second, still yields every frame asked for.
  const long long steps =
      std::max(frames, (long long)std::ceil((path.empty() ? 1.0 : path.back().time) / dt));
  CellResult result;
  for (long long step = 0, judged = 0; step < steps && judged < frames; ++step) {
    // The world moves on at every step, judged or not, so its frame time stays the same however
    // few frames are judged. Step 0 is judged before any update, at the start of the path.
    if (step > 0) r.Update(dt);
    // Integer division spreads the frames: with 300 steps and 30 frames, step 10 is the first
    // where 10 × 30 / 300 reaches 1, so steps 0, 10, 20 and on to 290 are judged.
    if (step * frames / steps < judged) continue;
    const JudgedFrame frame{r.CurrentFrame(), r.Simulator().Tracer()};
    if (judge) judge->Look(frame);
    if (plotted) plotted->Look(frame);
    if (cellOptions.pictures) Picture(frame, judged, frames, result);
    ++judged;
  }

  result.cell = cell;
  result.profile = r.Profile().name;
  result.worldFile = VersionOf(r.GetWorld().source);
  // A cell that names no sensor records the file of the profile the runtime settled on.
  result.sensorFile = VersionOf(SensorFile(cell.sensor.empty() ? result.profile : cell.sensor));
  if (judge) result.scores = judge->Scores(result.profile);
  // A rendered judge that fails takes the whole cell with it, frame scores included, whereas a
  // tile that fails only leaves a note.
  if (entry->scene && cellOptions.scenes) {
    auto rendered = entry->scene(cell, result.profile);
    if (!rendered) return Fail(cell.demo + "'s rendered judge: " + rendered.Error());
    result.scores.insert(result.scores.end(), rendered->begin(), rendered->end());
  }
  // `plotted` is null only when `judge` exists and keeps errors, so one of the two can always be
  // dereferenced here.
  const FrameJudge& plot = plotted ? *plotted : *judge;
  result.errorUnit = plot.ErrorUnit();
  result.errorOf = plotted ? "depth" : entry->judge;
  // A judge may keep errors and still have none, when no frame gave it anything to measure; the
  // curve and histogram then stay empty.
  if (const ErrorSamples* errors = plot.Errors(); errors && errors->Size() > 0) {
    result.errorByDistance = errors->ByDistance();
    result.histogram = errors->Histogram();
  }
  if (cellOptions.pictures && cellOptions.tile) {
    auto tile = cellOptions.tile(cell);
    if (tile) result.tilePng = std::move(tile).Value();
    else result.tileNote = tile.Error();
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

OrderedJson CellToJson(const EvaluationCell& c) {
  return {{"world", c.world}, {"sensor", c.sensor}, {"seed", c.seed}, {"demo", c.demo},
          {"frames", c.frames}};
}

Result<EvaluationCell> CellFromJson(const Json& j) {
  if (!j.is_object()) return Fail("a cell is an object, got " + json::Describe(j));
  EvaluationCell c;
  for (const char* key : {"world", "sensor", "demo"})
    if (!j.contains(key) || !j[key].is_string())
      return Fail(std::string("/") + key + ": a cell names its " + key + " as a string, got " +
                  (j.contains(key) ? json::Describe(j[key]) : std::string("nothing")));
  // Negative numbers and fractions are refused, even 30.0. The check goes by the stored type,
  // which the parser sets to unsigned for whole numbers from 0 up, so this is meant for parsed
  // text rather than for an object built in memory from an int.
  for (const char* key : {"seed", "frames"})
    if (!j.contains(key) || !j[key].is_number_unsigned())
      return Fail(std::string("/") + key + ": a cell's " + key + " is a whole number, got " +
                  (j.contains(key) ? json::Describe(j[key]) : std::string("nothing")));
  c.world = j["world"].get<std::string>();
  c.sensor = j["sensor"].get<std::string>();
  c.demo = j["demo"].get<std::string>();
  c.seed = j["seed"].get<std::uint32_t>();
  c.frames = j["frames"].get<int>();
  return c;
}

// The cell's own fields sit at the top level beside the results, so CellFromJson can read the cell
// out of the same object.
OrderedJson CellResultToJson(const CellResult& r) {
  OrderedJson j = CellToJson(r.cell);
  j["profile"] = r.profile;
  // Written for readers of the JSON: CellResultFromJson skips it, and Pass() works it out again
  // from the scores.
  j["pass"] = r.Pass();
  j["scores"] = OrderedJson::array();
  for (const Score& s : r.scores) j["scores"].push_back(ScoreToJson(s));
  j["files"] = {{"world", {{"path", r.worldFile.path}, {"hash", r.worldFile.hash}}},
                {"sensor", {{"path", r.sensorFile.path}, {"hash", r.sensorFile.hash}}}};
  OrderedJson curve = OrderedJson::array();
  for (const ErrorCurvePoint& p : r.errorByDistance)
    curve.push_back({{"distance", p.distance}, {"median", p.median}, {"count", p.count}});
  j["error_by_distance"] = curve;
  j["error"] = {{"of", r.errorOf}, {"unit", r.errorUnit}};
  j["histogram"] = {{"bin_width", r.histogram.binWidth}, {"counts", r.histogram.counts}};
  j["seconds"] = r.seconds;
  // The "pictures" key appears only when there is a picture or a tile note; "view" and "errors"
  // are then both written, even if one of them is empty.
  if (!r.viewPng.empty() || !r.errorPngs.empty() || !r.tilePng.empty() || !r.tileNote.empty()) {
    OrderedJson errors = OrderedJson::array();
    for (const auto& png : r.errorPngs) errors.push_back(Base64(png));
    j["pictures"] = {{"view", Base64(r.viewPng)}, {"errors", errors}};
    if (!r.tilePng.empty()) j["pictures"]["tile"] = Base64(r.tilePng);
    if (!r.tileNote.empty()) j["pictures"]["tile_note"] = r.tileNote;
  }
  return j;
}

// Only the cell and its scores are required. Everything else falls back to a default, so a result
// stripped of its time and pictures still loads.
Result<CellResult> CellResultFromJson(const Json& j) {
  auto cell = CellFromJson(j);
  if (!cell) return Fail(cell.Error());
  CellResult r;
  r.cell = *cell;
  r.profile = j.value("profile", "");
  if (!j.contains("scores") || !j["scores"].is_array())
    return Fail("/scores: a cell's result lists its scores, got " + json::Describe(j.value("scores", Json())));
  for (std::size_t i = 0; i < j["scores"].size(); ++i) {
    auto s = ScoreFromJson(j["scores"][i]);
    if (!s) return Fail("/scores/" + std::to_string(i) + ": " + s.Error());
    r.scores.push_back(*s);
  }
  if (j.contains("files") && j["files"].is_object()) {
    const Json& f = j["files"];
    r.worldFile = {f.value("/world/path"_json_pointer, ""), f.value("/world/hash"_json_pointer, "")};
    r.sensorFile = {f.value("/sensor/path"_json_pointer, ""), f.value("/sensor/hash"_json_pointer, "")};
  }
  if (j.contains("error_by_distance") && j["error_by_distance"].is_array())
    for (const Json& p : j["error_by_distance"])
      r.errorByDistance.push_back(
          {p.value("distance", 0.0), p.value("median", 0.0), p.value("count", 0LL)});
  r.errorOf = j.value("/error/of"_json_pointer, "");
  r.errorUnit = j.value("/error/unit"_json_pointer, "");
  if (j.contains("histogram") && j["histogram"].is_object()) {
    r.histogram.binWidth = j["histogram"].value("bin_width", 0.0);
    r.histogram.counts = j["histogram"].value("counts", std::vector<long long>{});
  }
  r.seconds = j.value("seconds", 0.0);
  if (j.contains("pictures") && j["pictures"].is_object()) {
    const Json& p = j["pictures"];
    // A picture that does not decode is left out, and the rest of the result stands.
    if (auto view = FromBase64(p.value("view", ""))) r.viewPng = *view;
    if (auto tile = FromBase64(p.value("tile", ""))) r.tilePng = *tile;
    r.tileNote = p.value("tile_note", "");
    if (p.contains("errors") && p["errors"].is_array())
      for (const Json& e : p["errors"])
        if (auto png = FromBase64(e.is_string() ? e.get<std::string>() : "")) r.errorPngs.push_back(*png);
  }
  return r;
}

}  // namespace kelvaron::evaluation
