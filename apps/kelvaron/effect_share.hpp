#pragma once
// Whether a demo's effect shows in its contact-sheet frame: the share of the view's pixels that
// change when the effect is switched off or its virtual content hidden, rendered from the same
// state in the same frame (without the UI, which is the same either way). A tour section says what
// to switch off and which shares are plausible:
//
//   "effect": { "hide": ["Virtual Objects"], "share": [0.02, 0.6] }
//
// "hide" names scene objects to deactivate for the second rendering; the name "camera effects"
// stands for the effects on the main camera (its image effects and the mip-level blur's hooks). A share below the least means the effect did
// not show; above the most, that it filled or washed out the screen. Effects that relight the whole
// image (dimming what their lights do not reach) say "count": "brighter": then only the pixels
// the effect makes brighter count, the reach of its lights.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/image.hpp"

namespace kelvaron {
class Engine;
}

namespace kelvaron::app {

struct EffectCheck {
  std::vector<std::string> hide;
  double least = 0.0, most = 1.0;
  bool brighterOnly = false;
  bool Any() const { return !hide.empty(); }
};

// Reads a section's "effect"; an empty string, or what is wrong as "WHERE/effect/...: ...".
std::string ReadEffectCheck(const nlohmann::json& section, const std::string& where,
                            EffectCheck& check);

// Renders the view as it is now: the cameras' image without the UI.
using RenderView = std::function<Image8()>;

// The share of pixels whose colour differs by more than a little (any channel off by more than
// 24 of 255, above sensor noise and dithering) between two images of one size, or with
// `brighterOnly` those of `a` brighter than `b` by that much; 1 for images of different sizes.
double DifferingShare(const Image8& a, const Image8& b, bool brighterOnly = false);

// Renders the view with and without what the check hides and compares; every hidden object and
// component is put back as it was. Nothing when there is nothing to hide (`why` says so).
std::optional<double> MeasureEffectShare(Engine& engine, const RenderView& render,
                                         const EffectCheck& check, std::string& why);

}  // namespace kelvaron::app
