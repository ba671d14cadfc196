#pragma once
// An icon that tells whether the AR runtime has found planes: the "no plane" sprite until one is
// found, then the "plane" sprite, which disappears three seconds later.
#include <memory>

#include "core/sequence.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Texture2D;

class PlaneDetectionIcon : public Component {
 public:
  std::shared_ptr<Texture2D> PlaneDetectedImage;
  std::shared_ptr<Texture2D> NoPlaneDetectedImage;

  void Update() override;
  // Shows the icon again, at scale 1, with the "no plane" sprite.
  void ShowMe();

 protected:
  // How many planes the AR runtime tracks (through the plane query service).
  virtual int QueryDetectedPlanes();

 private:
  Sequence HideAfterDelay();
  int _detectedPlanes = 0;
};

}  // namespace kelvaron
