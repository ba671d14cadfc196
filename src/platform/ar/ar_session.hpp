#pragma once
// The AR runtime's session, as the Parts call it: status, enabling (pause and resume) with its
// notification, configuration, depth support, the current frame, the native handles for the
// runtime's C library (platform/vimbra_sdk_c.h), detected planes, hit tests and anchors, and
// dataset recording and playback (platform/ar/ar_recording.hpp).
#include <functional>
#include <optional>
#include <string>

#include <vector>

#include "platform/ar/ar_frame.hpp"
#include "platform/ar/ar_recording.hpp"
#include "platform/ar/ar_trackables.hpp"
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

  // ---- Trackables; a session without plane detection has none ----
  // The detected planes for the filter (the list is cleared first), in the order detected.
  virtual void GetPlanes(std::vector<const IArDetectedPlane*>& planes,
                         TrackableQueryFilter filter) const {
    (void)filter;
    planes.clear();
  }
  // Hit test along the main camera's ray through a screen point (pixels, origin bottom-left):
  // the nearest hit of the kinds in `filter`; false (and `hit` untouched) without one.
  virtual bool Raycast(Vec2 screenPoint, TrackableHitFlags filter, ArHit& hit) const {
    (void)screenPoint, (void)filter, (void)hit;
    return false;
  }
  // An anchor on a trackable at a world pose, kept there by the runtime; null when the trackable
  // is not one of this session's or no longer tracked.
  virtual const IArAnchor* CreateAnchor(const IArTrackable& trackable, const Pose& pose) {
    (void)trackable, (void)pose;
    return nullptr;
  }

  // ---- Recording and playback; a session without them refuses every start ----
  // Starts recording the frames made from now on into the config's file. AR_SUCCESS, or an error
  // (already recording or playing back, no path, the file cannot be written) with nothing
  // started and the previous file untouched.
  virtual ArStatus StartRecording(const ArRecordingConfig& config) {
    (void)config;
    return AR_ERROR_UNSUPPORTED_CONFIGURATION;
  }
  // Finishes the recording and puts the file in place; an error when it failed on the way (the
  // previous file is then kept) or nothing was recording.
  virtual ArStatus StopRecording() { return AR_ERROR_ILLEGAL_STATE; }
  virtual ArRecordingStatus RecordingStatus() const { return ArRecordingStatus::None; }
  // Plays a dataset in place of the live camera, or with none returns to the live camera. The
  // session must be paused (disabled); AR_ERROR_ILLEGAL_STATE otherwise. A dataset that cannot
  // be opened is refused with an error and the live camera stays.
  virtual ArStatus SetPlaybackDataset(const std::optional<std::string>& path) {
    return path ? AR_ERROR_UNSUPPORTED_CONFIGURATION : AR_SUCCESS;
  }
  virtual ArPlaybackStatus PlaybackStatus() const { return ArPlaybackStatus::None; }
  // Why recording or playback failed or ended early, for messages; empty when nothing did.
  virtual std::string RecordingMessage() const { return {}; }
};

}  // namespace kelvaron
