/*
 * Reads a tour section's effect check and measures how much of the view that effect changes.
 * ReadEffectCheck turns JSON into an EffectCheck; MeasureEffectShare finds what it names, renders
 * once with and once without it, and gives both images to DifferingShare. The measured share is
 * only returned here, so comparing it with `least` and `most` is left to the caller.
 */
#include "effect_share.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "effects/mipmap_blur_pre_post_render.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron::app {
namespace {

constexpr const char* kCameraEffects = "camera effects";
constexpr int kThreshold = 24;

}  // namespace

std::string ReadEffectCheck(const nlohmann::json& section, const std::string& where,
                            EffectCheck& check) {
  // A section without "effect" is valid and leaves `check` untouched, so Any() stays false for a
  // fresh one.
  if (!section.contains("effect")) return {};
  const nlohmann::json& effect = section["effect"];
  const std::string at = where + "/effect";
  if (!effect.is_object()) return at + ": expected an object, got " + effect.dump();
  // Unknown keys are refused so that a misspelt "share" or "count" is reported by name.
  for (auto it = effect.begin(); it != effect.end(); ++it)
    if (it.key() != "hide" && it.key() != "share" && it.key() != "count")
      return at + ": unknown key \"" + it.key() + "\"";
  if (effect.contains("count")) {
    const nlohmann::json& count = effect["count"];
    if (count != "changed" && count != "brighter")
      return at + "/count: expected \"changed\" or \"brighter\", got " + count.dump();
    check.brighterOnly = count == "brighter";
  }
  // A missing key becomes a null value, which fails the array test below and gets the same message
  // as a wrong type.
  const nlohmann::json& hide = effect.value("hide", nlohmann::json());
  if (!hide.is_array() || hide.empty())
    return at + "/hide: expected a list of object names, got " + hide.dump();
  for (const auto& name : hide) {
    if (!name.is_string()) return at + "/hide: expected object names, got " + name.dump();
    // Names are appended and stored before "share" is checked, so pass a fresh EffectCheck and
    // drop it on an error.
    check.hide.push_back(name.get<std::string>());
  }
  const nlohmann::json& share = effect.value("share", nlohmann::json());
  if (!share.is_array() || share.size() != 2 || !share[0].is_number() || !share[1].is_number() ||
      share[0].get<double>() < 0 || share[1].get<double>() > 1 ||
      share[0].get<double>() > share[1].get<double>())
    return at + "/share: expected [least, most] between 0 and 1, got " + share.dump();
  check.least = share[0].get<double>();
  check.most = share[1].get<double>();
  return {};
}

double DifferingShare(const Image8& a, const Image8& b, bool brighterOnly) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.Empty())
    return 1.0;
  const int c = a.channels;
  const std::size_t n = static_cast<std::size_t>(a.width) * a.height;
  std::size_t differ = 0;
  // A pixel counts once, at its first channel over the threshold, and a fourth channel is not
  // compared. A channel of 125 against 100 differs by 25 and counts; 124 against 100 does not.
  // With brighterOnly, 100 against 125 gives -25 and does not count either.
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < std::min(c, 3); ++k) {
      const int d = int(a.pixels[i * c + k]) - int(b.pixels[i * c + k]);
      if (brighterOnly ? d > kThreshold : std::abs(d) > kThreshold) {
        ++differ;
        break;
      }
    }
  return static_cast<double>(differ) / static_cast<double>(n);
}

std::optional<double> MeasureEffectShare(Engine& engine, const RenderView& render,
                                         const EffectCheck& check, std::string& why) {
  std::vector<SceneObject*> objects;
  std::vector<Component*> effects;
  for (const std::string& name : check.hide) {
    // Only effects that are enabled now are collected, so switching all of them on again later
    // restores the camera. The mip-level blur is recognised by its type, whatever HasRenderImage
    // says.
    if (name == kCameraEffects) {
      if (Camera* camera = Camera::Main(engine))
        for (const auto& c : camera->GetObject().Components())
          if ((c->HasRenderImage() || dynamic_cast<MipmapBlurPrePostRender*>(c.get())) &&
              c->Enabled())
            effects.push_back(c.get());
    } else if (SceneObject* object = engine.Find(name)) {
      objects.push_back(object);
    }
  }
  // A single name that is not found is passed over; the measurement is given up only when none of
  // them leads to anything.
  if (objects.empty() && effects.empty()) {
    why = "nothing of the effect to hide is there";
    return std::nullopt;
  }
  const Image8 with = render();
  for (SceneObject* o : objects) o->SetActive(false);
  for (Component* c : effects) c->SetEnabled(false);
  const Image8 without = render();
  for (Component* c : effects) c->SetEnabled(true);
  for (SceneObject* o : objects) o->SetActive(true);
  return DifferingShare(with, without, check.brighterOnly);
}

}  // namespace kelvaron::app
