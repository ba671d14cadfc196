#pragma once
// A scene object pinned to an AR anchor: every frame (late, after the runtime has moved its
// anchors) the object takes the anchor's world pose while the anchor is tracking, and keeps its
// last pose otherwise. Without an anchor it does nothing. The runtime owns the anchor; the pointer
// stays valid while the session lives.
#include "engine/component.hpp"

namespace kelvaron {

class IArAnchor;

class ArAnchorObject : public Component {
 public:
  void SetAnchor(const IArAnchor* anchor);
  const IArAnchor* Anchor() const { return anchor_; }
  void LateUpdate() override;

 private:
  void Follow();
  const IArAnchor* anchor_ = nullptr;
};

}  // namespace kelvaron
