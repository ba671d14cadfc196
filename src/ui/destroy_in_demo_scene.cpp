/*
 * Compares the object's scene with the engine's active scene on creation and, when they differ,
 * deactivates and destroys the object.
 */
#include "ui/destroy_in_demo_scene.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

void DestroyInDemoScene::OnCreate() {
  if (GetObject().GetScene() == GetEngine().ActiveScene()) return;
  GetObject().SetActive(false);
  GetEngine().Destroy(&GetObject());
}

KELVARON_REGISTER_CLASS(DestroyInDemoScene, [](auto&) {})

}  // namespace kelvaron
