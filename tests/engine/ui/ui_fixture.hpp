#pragma once
// A screen-space canvas on a 1000 x 2000 screen with the UI system, and helpers to build elements.
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/engine_fixture.hpp"

namespace kelvaron::testing {

class UiFixture : public EngineFixture {
 protected:
  UiFixture() {
    engine.GetInput().SetScreenSize(1000, 2000);
    canvasObject = Create("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
  }

  // An element under `parent` (the canvas when null) with its rect transform set.
  SceneObject* Element(const std::string& name, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                       Vec2 position, Vec2 size, Vec2 pivot = Vec2(0.5f)) {
    SceneObject* o = Create(name);
    o->GetTransform().SetParent(&(parent ? parent : canvasObject)->GetTransform(), false);
    auto* rt = o->AddComponent<RectTransform>();
    rt->AnchorMin = anchorMin;
    rt->AnchorMax = anchorMax;
    rt->AnchoredPosition = position;
    rt->SizeDelta = size;
    rt->Pivot = pivot;
    return o;
  }
  // A centred element of a size at an offset from the canvas centre.
  SceneObject* Box(const std::string& name, Vec2 offset, Vec2 size, SceneObject* parent = nullptr) {
    return Element(name, parent, Vec2(0.5f), Vec2(0.5f), offset, size);
  }

  UiSystem ui{engine};
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace kelvaron::testing
