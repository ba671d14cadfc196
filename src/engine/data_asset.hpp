#pragma once
// Data assets: objects of a registered class whose settings come from an asset file
// ({"class": "Name", "settings": {...}}). OnCreate runs once the settings are filled.
#include "engine/object.hpp"

namespace kelvaron {

class DataAsset : public Object {
 public:
  virtual void OnCreate() {}
};

}  // namespace kelvaron
