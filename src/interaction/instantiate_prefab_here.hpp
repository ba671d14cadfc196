#pragma once
// A placeholder that completes a demo scene opened on its own: on creation it puts a copy of
// Prefab (at the origin, unturned) beside itself under its parent, moves its own children into the
// copy (keeping their world poses) and destroys itself, logging "Added <template> on scene
// <scene>". The copy belongs to the placeholder's scene, so it goes when that scene goes.
//
// A scene counts as opened on its own when it is the active scene, or when no scene switcher
// runs: the desktop program runs a single demo on the AR session's camera rig, whose scene stays
// the active one. A demo loaded by the scene switcher leaves the placeholder as it is. Without a
// Prefab nothing happens, with a warning.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class ObjectTemplate;

class InstantiatePrefabHere : public Component {
 public:
  std::shared_ptr<ObjectTemplate> Prefab;

  void OnCreate() override;
};

}  // namespace kelvaron
