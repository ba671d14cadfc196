#pragma once
// The simulated sessions that C programs made with ArSession_createSimulated: which runtime a
// session handle designates, for the acquire functions' check of their handles.
#include "platform/vimbra_sdk_c.h"

namespace kelvaron::vimbra {

class VimbraRuntime;

// The runtime behind a live simulated session's handle; null for any other handle and for a
// session not configured yet.
VimbraRuntime* SimulatedSessionRuntime(const ArSession* session);

}  // namespace kelvaron::vimbra
