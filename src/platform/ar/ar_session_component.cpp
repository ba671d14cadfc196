/*
 * Ties the AR session's running state to this component: enabling it enables the session,
 * disabling it pauses the session, and without a session service both hooks do nothing.
 */
#include "platform/ar/ar_session_component.hpp"

#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

IArSession* ArSessionComponent::Session() const {
  return GetEngine().Service<IArSession>();
}

void ArSessionComponent::OnEnable() {
  if (IArSession* session = Session()) session->SetEnabled(true);
}

void ArSessionComponent::OnDisable() {
  if (IArSession* session = Session()) session->SetEnabled(false);
}

KELVARON_REGISTER_CLASS(ArSessionComponent, [](auto&) {})

}  // namespace kelvaron
