#pragma once
// One demo's contact-sheet tile on an evaluation cell's world and sensor profile: the app run
// headless on the base scene, with the demo first on the carousel (the ring starts on it), and its
// tour section worked as `kelvaron tour --quick` works it (the same plan, aimed targets, waits and
// sheet capture), and the sheet's frame kept. The evaluation's report shows it in the demo's section; the cell's child
// process makes it (evaluate_command.cpp hands this to the evaluation library as its tile hook).
//
// The run keeps its captures and data folder in a scratch folder of its own, removed afterwards.
// A demo that is not on the carousel, does not load or leaves no frame is a failed Result naming
// why.
#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "evaluation/evaluation_cell.hpp"

namespace kelvaron::app {

// The tile's width, as the tour's contact sheet lays tiles out.
inline constexpr int kTileWidth = 240;

// PNG bytes of the demo's sheet frame scaled to kTileWidth (aspect kept).
Result<std::vector<std::uint8_t>> DemoTilePng(const evaluation::EvaluationCell& cell);

}  // namespace kelvaron::app
