#pragma once
// The runtime's plane generator, placed by demo scenes: every frame it asks the AR session for
// its planes and makes one copy of `DetectedPlanePrefab` for each, at the
// world origin with identity rotation (plane meshes are built from world-space points), under
// this object. Each copy's IDetectedPlaneBinding components are bound to the plane; what happens
// to the copy afterwards (growth, merging, loss of tracking) is theirs to follow.
//
// Without a session, a tracking status or a template it does nothing. A plane gets one copy for
// the generator's life; planes already absorbed by another get none.
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/component.hpp"

namespace kelvaron {

class IArDetectedPlane;
class ObjectTemplate;

class DetectedPlaneGenerator : public Component {
 public:
  std::shared_ptr<ObjectTemplate> DetectedPlanePrefab;

  void Update() override;
  int GeneratedCount() const { return static_cast<int>(_seen.size()); }

 private:
  std::vector<const IArDetectedPlane*> _planes;
  std::unordered_set<const IArDetectedPlane*> _seen;
};

}  // namespace kelvaron
