#pragma once
// One cell of an evaluation: a demo's judge over a run of the simulated world along its camera
// path, under a sensor profile and seed. The cell is the unit of work of a grid (locally in child
// processes, or on a cluster): pure, reseeded from its own seed, so the same cell gives the same
// scores in any process, in any order.
//
//   RunCell({"room", "phone", 1, "laser", 30}) -> scores as JudgeEntry's judge gives them
//   CellResultToJson(result) / CellResultFromJson(json) -> the result's JSON, as
//                                                `kelvaron evaluate --cell` writes it
//
// A cell that cannot run (a world or profile that does not load, a demo without a judge) is a
// failed Result naming why; nothing is thrown.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "engine/json_file.hpp"
#include "evaluation/error_samples.hpp"
#include "evaluation/score.hpp"

namespace kelvaron::evaluation {

using json::Json;
using json::OrderedJson;

// A judged run's frames come 30 a second, as the app's do (the depth's lag is a frame of that).
inline constexpr double kJudgedFrameTime = 1.0 / 30.0;

struct EvaluationCell {
  std::string world = "room";     // a built-in world's name or a world file
  std::string sensor = "phone";   // a sensor profile's name or file
  std::uint32_t seed = 1;         // the sensor noise's seed
  std::string demo;               // the demo's scene name (FindJudge)
  int frames = 30;                // frames judged, spread over the whole camera path
  friend bool operator==(const EvaluationCell&, const EvaluationCell&) = default;
};

// A file that a cell's numbers depend on, with the hash of its bytes.
struct FileVersion {
  std::string path;
  std::string hash;  // "fnv1a64:0123456789abcdef"; empty when the file cannot be read
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};
FileVersion VersionOf(const std::string& path);

struct CellResult {
  EvaluationCell cell;
  std::string profile;  // the sensor profile's own name
  FileVersion worldFile, sensorFile;
  std::vector<Score> scores;
  // Per-pixel errors of the judge, in millimetres (or its own unit), for plots; empty when it
  // keeps none.
  std::vector<ErrorCurvePoint> errorByDistance;
  ErrorHistogram histogram;
  std::string errorUnit;  // of the plots: "mm", "deg"
  std::string errorOf;    // what the plotted error is ("depth" when the judge keeps none)
  double seconds = 0;  // wall time of the cell (not part of its scores)
  // With CellOptions::pictures: PNG bytes of the camera's view halfway along the path, and the
  // depth error maps (cell_pictures.hpp) of the first, middle and last frames judged.
  std::vector<std::uint8_t> viewPng;
  std::vector<std::vector<std::uint8_t>> errorPngs;
  // With CellOptions::pictures and a tile hook: PNG bytes of the demo's own contact-sheet tile on
  // the cell's world and profile, or why there is none. A picture, not a score: a tile that could
  // not be made leaves the cell's scores and pass alone.
  std::vector<std::uint8_t> tilePng;
  std::string tileNote;

  bool Pass() const;
};

struct CellOptions {
  bool pictures = false;  // make the pictures (a few camera images more per cell)
  // Run the demo's rendered judge where it has one (needs OpenGL; see scene_judges.hpp).
  bool scenes = true;
  // With pictures: makes the demo's contact-sheet tile (PNG) for the cell. The app sets it (the
  // tour is the app's); it runs last in the cell, after every judge. Empty: no tile.
  std::function<Result<std::vector<std::uint8_t>>(const EvaluationCell&)> tile;
};

Result<CellResult> RunCell(const EvaluationCell& cell, const CellOptions& options = {});

OrderedJson CellToJson(const EvaluationCell& cell);
Result<EvaluationCell> CellFromJson(const Json& json);
OrderedJson CellResultToJson(const CellResult& result);
Result<CellResult> CellResultFromJson(const Json& json);

}  // namespace kelvaron::evaluation
