#pragma once
// The AR runtime's two background renderers, the plain one and the demo variant whose material can
// be swapped. They live with the runtime, so this side knows them only by their class names and as
// renderers: each is a renderer on the camera's object whose shared material draws the camera
// image (its main texture) as the background; setting another shared material swaps it.
#include <string>

namespace kelvaron {

class Engine;
class Renderer;
class SceneObject;

extern const std::string kVimbraBackgroundRendererClass;  // "VimbraBackgroundRenderer"
extern const std::string kDemoBackgroundRendererClass;    // "DemoARBackgroundRenderer"
// The global texture in which the demo background renderer keeps the camera image at the size of
// the screen, redrawn every frame before opaque geometry.
extern const std::string kDemoBackgroundCameraImageProperty;  // "_DemoBackgroundCameraImage"

// The first active renderer of that class anywhere in the loaded scenes, or null.
Renderer* FindBackgroundRenderer(const Engine& engine, const std::string& className);
// The renderer of that class on `object`, or null.
Renderer* GetBackgroundRenderer(const SceneObject& object, const std::string& className);

}  // namespace kelvaron
