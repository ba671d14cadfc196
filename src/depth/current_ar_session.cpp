/*
 * Looks the session up afresh on each call and stores no pointer, so a missing engine or service
 * appears as null or nullopt.
 */
#include "depth/current_ar_session.hpp"

#include "engine/engine.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

const IArSession* CurrentArSession() {
  Engine* engine = Engine::Current();
  return engine ? engine->Service<IArSession>() : nullptr;
}

std::optional<DisplayUvs> CurrentDisplayUvs() {
  const IArSession* session = CurrentArSession();
  if (!session) return std::nullopt;
  return session->Frame().GetDisplayUvs();
}

}  // namespace kelvaron
