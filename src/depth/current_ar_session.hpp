#pragma once
// The AR runtime's session of the running engine, as the depth core reads it: an engine service
// that the runtime's adapter provides. Absent without an engine or without a runtime.
#include <optional>

#include "platform/ar/ar_types.hpp"

namespace kelvaron {

class IArSession;

const IArSession* CurrentArSession();
// This frame's display UVs of the camera texture, or nothing without a session.
std::optional<DisplayUvs> CurrentDisplayUvs();

}  // namespace kelvaron
