#pragma once
// The AR runtime's session, as the Parts call it: status, enabling (pause and resume) with its
// notification, configuration, depth support, the current frame, and the native handles for the
// runtime's C library (platform/vimbra_sdk_c.h).
//
// Still to come on this interface, beside the frame: the detected planes (boundary polygons,
// centre poses, types, tracking states, subsumption), hit tests against planes and feature
// points, anchors, and dataset recording and playback.
#include <functional>

#include "platform/ar/ar_frame.hpp"
#include "platform/ar/ar_types.hpp"
#include "platform/vimbra_sdk_c.h"

namespace kelvaron {

// Handles of the session and of its current frame, for the C library.
struct ArNativeSession {
  ArSession* SessionHandle = nullptr;
  ArFrame* FrameHandle = nullptr;
};

class IArSession {
 public:
  virtual ~IArSession() = default;

  virtual SessionStatus Status() const = 0;

  // A disabled session is paused: its frame stays as it was until it is enabled again. Every
  // change is announced to the listeners with the new value; a listener added later hears only
  // later changes.
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual int AddEnabledListener(std::function<void(bool)> listener) = 0;
  virtual void RemoveEnabledListener(int id) = 0;

  // The configuration; a changed copy takes effect when it is assigned back.
  virtual ArSessionConfig Config() const = 0;
  virtual void SetConfig(const ArSessionConfig& config) = 0;
  virtual bool IsDepthModeSupported(DepthMode mode) const = 0;

  // The current frame; the reference stays valid while the session lives.
  virtual const IArFrame& Frame() const = 0;

  // The handles through which the C library reads this session, or null when the C library is
  // not bound to it (see vimbra_sdk_c.h).
  virtual const ArNativeSession* NativeSession() const = 0;
};

}  // namespace kelvaron
