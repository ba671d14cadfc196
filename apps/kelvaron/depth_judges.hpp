#pragma once
// Ground-truth judges of the depth a run delivers, for `kelvaron evaluate`: each looks at every
// frame of a run along the world's camera path and scores what the demos built on it would get
// right. A judge names the demo (or demos) its score stands for; new demos register their own
// judges beside these with RegisterDepthJudge, from a static initialiser.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/vimbra/vimbra_frame.hpp"

namespace kelvaron::app {

struct JudgeScore {
  std::string name;   // e.g. "hidden within 3 m"
  double value = 0;   // a share 0..1 or a length in metres, as `unit` says
  std::string unit;   // "%" (value is a share) or "m"
};

// Looks at frames one by one, then gives its scores.
class DepthJudge {
 public:
  virtual ~DepthJudge() = default;
  virtual void Look(const vimbra::VimbraFrame& frame) = 0;
  virtual std::vector<JudgeScore> Scores() const = 0;
};

struct DepthJudgeEntry {
  std::string name;  // "reprojection"
  std::string demo;  // the demo (scene name) the score belongs to, or "all" for every depth user
  std::function<std::unique_ptr<DepthJudge>()> make;
};

bool RegisterDepthJudge(DepthJudgeEntry entry);
const std::vector<DepthJudgeEntry>& DepthJudges();

}  // namespace kelvaron::app
