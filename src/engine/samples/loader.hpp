#pragma once
// Loader: a sequence that loads Scene additively DelayS seconds after it starts, waits for the
// operation to report done, and unloads it again UnloadAfterS seconds later (never when negative).
#include <string>

#include "core/sequence.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Loader : public Component {
 public:
  std::string Scene = "samples/second.json";
  float DelayS = 1;
  float UnloadAfterS = -1;

  void Start() override;

 private:
  Sequence LoadAndUnload();
};

}  // namespace kelvaron
