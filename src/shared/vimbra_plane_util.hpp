#pragma once
// VimbraPlaneUtil: the app's plane query service, a scene singleton (Singleton<VimbraPlaneUtil>).
// It caches the AR session's detected planes (all, new this frame, updated this frame) and asks
// the session again at most once per engine time stamp, however many callers ask in a frame.
//
// Callers get copies of the cached lists: a caller that sorts or edits its list cannot reorder or
// empty the service's cache under the other callers.
//
// Without an AR session, or while the session is not tracking, the cache keeps what it held (empty
// at first): no planes give no lowest plane, and GetLowestPlaneY() then answers the largest finite
// float, which callers must treat as "no plane yet" (see HasPlanes()).
//
// Hooks: on creation (names its object "VimbraPlaneUtil").
#include <limits>
#include <vector>

#include "engine/singleton.hpp"
#include "platform/ar/ar_trackables.hpp"

namespace kelvaron {

class VimbraPlaneUtil : public Singleton<VimbraPlaneUtil> {
 public:
  enum class VimbraPlaneUtilQuery { All = 0, New = 1, Updated = 2 };
  static constexpr float kNoPlaneY = std::numeric_limits<float>::max();

  // A copy of the cached list for the query; any other value gives an empty list. Refreshes first.
  std::vector<const IArDetectedPlane*> GetPlanes(VimbraPlaneUtilQuery whichQuery);
  std::vector<const IArDetectedPlane*> GetPlanes(int whichQuery) {
    return GetPlanes(static_cast<VimbraPlaneUtilQuery>(whichQuery));
  }
  // The plane of the list whose centre is lowest in the world (the first of equal ones), or null.
  const IArDetectedPlane* GetLowestPlane(VimbraPlaneUtilQuery whichQuery);
  float GetLowestPlaneY() { return GetLowestPlaneY(VimbraPlaneUtilQuery::All); }
  // The lowest plane's centre height, or kNoPlaneY without one.
  float GetLowestPlaneY(VimbraPlaneUtilQuery whichQuery);
  bool HasPlanes() { return !GetPlanes(VimbraPlaneUtilQuery::All).empty(); }
  // Refreshes the cache at most once per engine time stamp; whether any plane changed this frame.
  bool GetSessionPlanes();
  // Empties the cache (not the destroy hook).
  void Destroy();

  void OnCreate() override;

 private:
  const std::vector<const IArDetectedPlane*>* ListFor(VimbraPlaneUtilQuery whichQuery) const;

  std::vector<const IArDetectedPlane*> _allPlanes;
  std::vector<const IArDetectedPlane*> _updatedPlanes;
  std::vector<const IArDetectedPlane*> _newPlanes;
  double _lastTimestamp = 0;
  // The first refresh may fall on engine time 0, which equals the initial time stamp.
  bool _refreshed = false;
};

}  // namespace kelvaron
