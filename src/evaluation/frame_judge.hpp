#pragma once
// A demo's ground-truth judge: it looks at the frames of a run along the world's camera path, one
// by one, and scores what the demo builds on their depth against what the camera truly sees
// (the frame's true surface at any pixel, and the world's own ray tracer for other rays). Every
// judge is pure: its scores follow from the frames alone, so a cell's numbers depend only on the
// world, the sensor profile, the seed and the number of frames.
//
// The catalog (judge_catalog.cpp) lists one judge per demo that reads depth, by the demo's scene
// name; nothing registers itself.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "evaluation/error_samples.hpp"
#include "evaluation/score.hpp"

namespace kelvaron::vimbra {
class VimbraFrame;
class WorldTracer;
}  // namespace kelvaron::vimbra

namespace kelvaron::evaluation {

// What a judge sees of a frame: the frame as the runtime made it and the world's truth.
struct JudgedFrame {
  const vimbra::VimbraFrame& frame;
  const vimbra::WorldTracer& truth;
};

class FrameJudge {
 public:
  virtual ~FrameJudge() = default;
  // A frame without depth is skipped by the judge (it scores what it saw).
  virtual void Look(const JudgedFrame& frame) = 0;
  // The scores, each judged against its bound under the sensor profile named.
  virtual std::vector<Score> Scores(const std::string& profile) const = 0;
  // Per-pixel errors for the report's plots, in ErrorUnit(); null when the judge has none (the
  // cell plots the depth's own error then).
  virtual const ErrorSamples* Errors() const { return nullptr; }
  virtual std::string ErrorUnit() const { return "mm"; }
};

struct EvaluationCell;

struct JudgeEntry {
  std::string demo;      // scene name of the demo ("laser")
  std::string judge;     // what it judges ("bounce points")
  std::string measures;  // one line for people
  // Empty for a demo judged only in its scene (it reads planes, not depth).
  std::function<std::unique_ptr<FrameJudge>()> make;
  // For some demos, a judge of the demo's own components rendered on the cell's world
  // (scene_judges.hpp), whose scores follow the frame judge's; empty for the others.
  std::function<Result<std::vector<Score>>(const EvaluationCell&, const std::string& profile)> scene = {};
};

// Every judge, in carousel (scene name) order.
const std::vector<JudgeEntry>& Judges();
// The judge of a demo, or null.
const JudgeEntry* FindJudge(const std::string& demo);

}  // namespace kelvaron::evaluation
