/*
 * Answers plane queries from three cached lists that are refilled together from the AR session. A
 * query first goes through GetSessionPlanes, which refreshes the lists when engine time has moved,
 * then copies the list that ListFor picks. The lowest-plane queries work on such a copy, so they
 * share the same refresh.
 */
#include "shared/vimbra_plane_util.hpp"

#include <algorithm>
#include <cmath>

#include "engine/reflection.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

void VimbraPlaneUtil::OnCreate() {
  GetObject().SetName("VimbraPlaneUtil");
  _lastTimestamp = 0;
}

bool VimbraPlaneUtil::GetSessionPlanes() {
  const double now = GetEngine().GetTime().TimeSinceStart();
  // The threshold is the smallest positive float, about 1.4e-45, so in effect any change of engine
  // time, forwards or backwards, triggers a refresh.
  if (!_refreshed || std::abs(now - _lastTimestamp) > std::numeric_limits<float>::denorm_min()) {
    const IArSession* session = GetEngine().Service<IArSession>();
    if (session && IsTracking(session->Status()) && IsValid(session->Status())) {
      session->GetPlanes(_allPlanes, TrackableQueryFilter::All);
      session->GetPlanes(_newPlanes, TrackableQueryFilter::New);
      session->GetPlanes(_updatedPlanes, TrackableQueryFilter::Updated);
    }
    // Stamped even when the session was not tracking, so it is not asked again until the time
    // changes.
    _lastTimestamp = now;
    _refreshed = true;
  }
  return !_updatedPlanes.empty();
}

const std::vector<const IArDetectedPlane*>* VimbraPlaneUtil::ListFor(
    VimbraPlaneUtilQuery whichQuery) const {
  switch (whichQuery) {
    case VimbraPlaneUtilQuery::All: return &_allPlanes;
    case VimbraPlaneUtilQuery::New: return &_newPlanes;
    case VimbraPlaneUtilQuery::Updated: return &_updatedPlanes;
  }
  return nullptr;
}

std::vector<const IArDetectedPlane*> VimbraPlaneUtil::GetPlanes(VimbraPlaneUtilQuery whichQuery) {
  GetSessionPlanes();
  const auto* list = ListFor(whichQuery);
  return list ? *list : std::vector<const IArDetectedPlane*>{};
}

const IArDetectedPlane* VimbraPlaneUtil::GetLowestPlane(VimbraPlaneUtilQuery whichQuery) {
  std::vector<const IArDetectedPlane*> planes = GetPlanes(whichQuery);
  if (planes.empty()) return nullptr;
  // The first of equally low planes wins, as a stable sort would leave it.
  return *std::min_element(planes.begin(), planes.end(), [](const auto* a, const auto* b) {
    return a->CenterPose().position.y < b->CenterPose().position.y;
  });
}

float VimbraPlaneUtil::GetLowestPlaneY(VimbraPlaneUtilQuery whichQuery) {
  const IArDetectedPlane* lowest = GetLowestPlane(whichQuery);
  return lowest ? lowest->CenterPose().position.y : kNoPlaneY;
}

void VimbraPlaneUtil::Destroy() {
  // The time stamp is kept, so a query at an engine time already refreshed finds the lists empty;
  // a later refresh with a tracking session refills them.
  _allPlanes.clear();
  _updatedPlanes.clear();
  _newPlanes.clear();
}

KELVARON_REGISTER_CLASS(VimbraPlaneUtil, [](auto&) {})

}  // namespace kelvaron
