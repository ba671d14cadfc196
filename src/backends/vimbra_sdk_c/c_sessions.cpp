// The C library's simulated sessions (platform/vimbra_sdk_c.h) over SimulatedSession.
#include "backends/vimbra_sdk_c/c_sessions.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra_sdk_c/simulated_session.hpp"

using kelvaron::ScreenOrientation;
using kelvaron::vimbra::SimulatedSession;
using kelvaron::vimbra::SimulatedSessionSettings;
using kelvaron::vimbra::VimbraRuntime;

// Setters change only this object; a session sees the settings when ArSession_configureSimulation
// passes them on.
struct ArSimulationConfig_ {
  SimulatedSessionSettings settings;
};

namespace kelvaron::vimbra {
namespace {

// What a C program's session handle is. The handle handed out is the address of `handle`; the
// registry below tells live sessions from anything else.
struct CSession {
  // Its address is both the registry key and the pointer the C program holds, so a CSession must
  // stay at one heap address for its whole life.
  ArSession_ handle;
  // Null until the first successful Configure(); handle.runtime points into this object, so the
  // two have to change together.
  std::unique_ptr<SimulatedSession> session;
  std::string error;
};

struct Sessions {
  std::mutex mutex;
  std::unordered_map<const ArSession*, std::unique_ptr<CSession>> live;
};

Sessions& All() {
  static Sessions sessions;
  return sessions;
}

// The handle serves only as a lookup key and isn't dereferenced, so a pointer outside the registry
// gives null. The mutex covers the lookup alone: a session must not be destroyed while another
// call still uses the returned pointer.
CSession* Find(const ArSession* handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> lock(All().mutex);
  auto it = All().live.find(handle);
  return it == All().live.end() ? nullptr : it->second.get();
}

// Builds the new session completely before touching the old one. On failure the earlier session
// and its runtime stay in place and just the error text changes. On success the old session is
// destroyed and the new one starts paused, even if the old one was running.
ArStatus Configure(CSession& s, const SimulatedSessionSettings& settings) {
  auto made = SimulatedSession::Create(settings);
  if (!made) {
    s.error = made.Error();
    return AR_ERROR_INVALID_ARGUMENT;
  }
  s.session = std::move(made).Value();
  s.handle.runtime = &s.session->Runtime();
  s.error.clear();
  return AR_SUCCESS;
}

// A C caller can pass any integer as the enum. The range check relies on the orientations being
// numbered without gaps between these two.
bool IsKnown(ArScreenOrientation o) {
  return o >= AR_SCREEN_ORIENTATION_PORTRAIT && o <= AR_SCREEN_ORIENTATION_LANDSCAPE_RIGHT;
}

}  // namespace

VimbraRuntime* SimulatedSessionRuntime(const ArSession* session) {
  CSession* s = Find(session);
  return s && s->session ? &s->session->Runtime() : nullptr;
}

}  // namespace kelvaron::vimbra

extern "C" {

ArStatus ArSimulationConfig_create(ArSimulationConfig** out_config) {
  if (!out_config) return AR_ERROR_INVALID_ARGUMENT;
  *out_config = new ArSimulationConfig_;
  return AR_SUCCESS;
}

void ArSimulationConfig_destroy(ArSimulationConfig* config) {
  delete config;
}

ArStatus ArSimulationConfig_setWorld(ArSimulationConfig* config, const char* world) {
  if (!config || !world || !*world) return AR_ERROR_INVALID_ARGUMENT;
  config->settings.world = world;
  return AR_SUCCESS;
}

ArStatus ArSimulationConfig_setSensorProfile(ArSimulationConfig* config, const char* profile) {
  if (!config) return AR_ERROR_INVALID_ARGUMENT;
  config->settings.sensor = profile ? profile : "";
  return AR_SUCCESS;
}

ArStatus ArSimulationConfig_setSeed(ArSimulationConfig* config, uint32_t seed) {
  if (!config) return AR_ERROR_INVALID_ARGUMENT;
  config->settings.seed = seed;
  return AR_SUCCESS;
}

ArStatus ArSimulationConfig_setDataset(ArSimulationConfig* config, const char* path) {
  if (!config) return AR_ERROR_INVALID_ARGUMENT;
  config->settings.dataset = path ? path : "";
  return AR_SUCCESS;
}

ArStatus ArSimulationConfig_setCameraSize(ArSimulationConfig* config, int32_t width,
                                          int32_t height) {
  if (!config || width < 2 || height < 2 || width > 8192 || height > 8192)
    return AR_ERROR_INVALID_ARGUMENT;
  config->settings.camera = {width, height};
  return AR_SUCCESS;
}

ArStatus ArSimulationConfig_setScreen(ArSimulationConfig* config, int32_t width, int32_t height,
                                      ArScreenOrientation orientation) {
  if (!config || width < 1 || height < 1 || width > 16384 || height > 16384 ||
      !kelvaron::vimbra::IsKnown(orientation))
    return AR_ERROR_INVALID_ARGUMENT;
  config->settings.screen = {width, height};
  config->settings.orientation = static_cast<ScreenOrientation>(orientation);
  return AR_SUCCESS;
}

ArStatus ArSimulationConfig_setFrameTime(ArSimulationConfig* config, double seconds) {
  // The negated comparisons also reject NaN, for which both tests are false: 10.0 passes, 0.0 and
  // NaN don't.
  if (!config || !(seconds > 0.0) || !(seconds <= 10.0)) return AR_ERROR_INVALID_ARGUMENT;
  config->settings.frameTime = seconds;
  return AR_SUCCESS;
}

ArStatus ArSession_createSimulated(ArSession** out_session) {
  using namespace kelvaron::vimbra;
  if (!out_session) return AR_ERROR_INVALID_ARGUMENT;
  auto s = std::make_unique<CSession>();
  // Taken before the move below empties s. The map takes over the pointer, not the object, so the
  // address stays valid.
  ArSession* handle = &s->handle;
  std::lock_guard<std::mutex> lock(All().mutex);
  All().live.emplace(handle, std::move(s));
  *out_session = handle;
  return AR_SUCCESS;
}

ArStatus ArSession_configureSimulation(ArSession* session, const ArSimulationConfig* config) {
  using namespace kelvaron::vimbra;
  CSession* s = Find(session);
  if (!s || !config) return AR_ERROR_INVALID_ARGUMENT;
  return Configure(*s, config->settings);
}

const char* ArSession_getErrorMessage(const ArSession* session) {
  using namespace kelvaron::vimbra;
  CSession* s = Find(session);
  return s ? s->error.c_str() : "not a simulated session";
}

ArStatus ArSession_resume(ArSession* session) {
  using namespace kelvaron::vimbra;
  CSession* s = Find(session);
  if (!s) return AR_ERROR_INVALID_ARGUMENT;
  // A session not configured yet gets default settings here; if those are refused, the reason is
  // left for ArSession_getErrorMessage.
  if (!s->session && Configure(*s, SimulatedSessionSettings{}) != AR_SUCCESS) return AR_ERROR_FATAL;
  s->session->Resume();
  return AR_SUCCESS;
}

ArStatus ArSession_pause(ArSession* session) {
  using namespace kelvaron::vimbra;
  CSession* s = Find(session);
  if (!s) return AR_ERROR_INVALID_ARGUMENT;
  if (s->session) s->session->Pause();
  return AR_SUCCESS;
}

ArStatus ArSession_update(ArSession* session, const ArFrame** out_frame) {
  using namespace kelvaron::vimbra;
  // Cleared first, so that a failure below leaves the caller with a null frame instead of an
  // earlier one.
  if (out_frame) *out_frame = nullptr;
  CSession* s = Find(session);
  if (!s || !out_frame) return AR_ERROR_INVALID_ARGUMENT;
  if (!s->session || !s->session->Resumed()) return AR_ERROR_SESSION_PAUSED;
  const kelvaron::ArNativeSession* native = s->session->Runtime().NativeSession();
  if (!native) return AR_ERROR_ILLEGAL_STATE;
  // Step() also returns false once a dataset has ended, so a C program gets this same status at
  // the end of playback.
  if (!s->session->Step()) return AR_ERROR_NOT_YET_AVAILABLE;
  *out_frame = native->FrameHandle;
  return AR_SUCCESS;
}

void ArSession_destroy(ArSession* session) {
  using namespace kelvaron::vimbra;
  // Declared outside the locked block so that the session is torn down after the mutex is released
  // and calls on other sessions needn't wait for it. An unknown or null handle is ignored.
  std::unique_ptr<CSession> gone;
  {
    std::lock_guard<std::mutex> lock(All().mutex);
    auto it = All().live.find(session);
    if (it == All().live.end()) return;
    gone = std::move(it->second);
    All().live.erase(it);
  }
}

}  // extern "C"
