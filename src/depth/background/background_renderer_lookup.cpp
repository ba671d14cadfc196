/*
 * Finds the AR runtime's background renderers by comparing class names as strings, either across
 * the loaded scenes or on one object, and stops at the first match.
 */
#include "depth/background/background_renderer_lookup.hpp"

#include "engine/engine.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {

const std::string kVimbraBackgroundRendererClass = "VimbraBackgroundRenderer";
const std::string kDemoBackgroundRendererClass = "DemoARBackgroundRenderer";
const std::string kDemoBackgroundCameraImageProperty = "_DemoBackgroundCameraImage";

Renderer* FindBackgroundRenderer(const Engine& engine, const std::string& className) {
  for (Renderer* renderer : engine.FindObjectsOfType<Renderer>())
    if (renderer->ClassName() == className) return renderer;
  // Null is an ordinary answer: DemoBackgroundProvider reacts to it by trying the other class
  // name.
  return nullptr;
}

Renderer* GetBackgroundRenderer(const SceneObject& object, const std::string& className) {
  for (Renderer* renderer : object.GetComponents<Renderer>())
    if (renderer->ClassName() == className) return renderer;
  return nullptr;
}

}  // namespace kelvaron
