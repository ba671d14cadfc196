/*
 * Makes the two receivers alternatives: UsePlanes records the choice and gives their objects
 * opposite active states, and Start applies the configured choice.
 */
#include "meshes/shadow_receiver_toggle.hpp"

#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron {

void ShadowReceiverToggle::Start() {
  UsePlanes(UsePlanesAtStart);
}

void ShadowReceiverToggle::UsePlanes(bool planes) {
  _planes = planes;
  // Each reference is tested separately, so a scene with just one receiver can still switch it.
  if (PlaneReceivers) PlaneReceivers->SetActive(planes);
  if (DepthReceiver) DepthReceiver->SetActive(!planes);
}

KELVARON_REGISTER_CLASS(ShadowReceiverToggle, [](auto& c) {
  c.Field("PlaneReceivers", &ShadowReceiverToggle::PlaneReceivers);
  c.Field("DepthReceiver", &ShadowReceiverToggle::DepthReceiver);
  c.Field("UsePlanesAtStart", &ShadowReceiverToggle::UsePlanesAtStart);
  c.Method("UsePlanes", &ShadowReceiverToggle::UsePlanes);
})

}  // namespace kelvaron
