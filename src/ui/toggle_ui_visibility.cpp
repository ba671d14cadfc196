/*
 * Hides controls in two ways: sliders and carousel canvases have their whole objects deactivated,
 * while a button's object stays active and just its image and children disappear. Earlier states
 * are not remembered.
 */
#include "ui/toggle_ui_visibility.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/slider.hpp"

namespace kelvaron {

void ToggleUIVisibility::CarouselVisible(bool visible) {
  for (auto& canvas : CarouselCanvases)
    if (SceneObject* object = canvas.Get()) object->SetActive(visible);
}

void ToggleUIVisibility::AllUIVisible(bool visible) {
  Engine& engine = GetEngine();
  for (Button* button : engine.FindObjectsOfType<Button>(true)) {
    SceneObject& object = button->GetObject();
    // Showing sets alpha to exactly 1, so an image that was at 0.5 comes back opaque.
    if (Image* image = object.GetComponent<Image>()) image->Color.a = visible ? 1.0f : 0.0f;
    for (Transform* child : object.GetTransform().Children()) child->Object().SetActive(visible);
  }
  for (Slider* slider : engine.FindObjectsOfType<Slider>(true))
    slider->GetObject().SetActive(visible);
  // The canvases are switched as a whole, whatever controls they hold.
  CarouselVisible(visible);
}

KELVARON_REGISTER_CLASS(ToggleUIVisibility, [](auto& c) {
  c.Field("CarouselCanvases", &ToggleUIVisibility::CarouselCanvases);
  c.Method("CarouselVisible", &ToggleUIVisibility::CarouselVisible);
  c.Method("AllUIVisible", &ToggleUIVisibility::AllUIVisible);
})

}  // namespace kelvaron
