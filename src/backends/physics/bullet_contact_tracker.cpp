/*
 * Compares the manifolds after a step with the pairs remembered from the step before. Update
 * returns one manifold for each pair that began touching and then replaces the remembered set, so
 * pairs without contact points drop out.
 */
#include "backends/physics/bullet_contact_tracker.hpp"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <functional>

namespace kelvaron {

std::size_t BulletContactTracker::PairHash::operator()(const Pair& p) const {
  std::size_t a = std::hash<const void*>()(p.first);
  std::size_t b = std::hash<const void*>()(p.second);
  return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

BulletContactTracker::Pair BulletContactTracker::Key(const btCollisionObject* a,
                                                     const btCollisionObject* b) {
  // Orders the pair so that (a, b) and (b, a) share one key; std::less is defined for unrelated
  // pointers, where a plain < is not.
  return std::less<const btCollisionObject*>()(a, b) ? Pair(a, b) : Pair(b, a);
}

std::vector<const btPersistentManifold*> BulletContactTracker::Update(btDispatcher& dispatcher) {
  std::vector<const btPersistentManifold*> begun;
  std::unordered_set<Pair, PairHash> now;
  int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    Pair key = Key(m->getBody0(), m->getBody1());
    bool was = _touching.count(key) > 0;
    bool close = false;
    for (int p = 0; p < m->getNumContacts() && !close; ++p)
      close = m->getContactPoint(p).getDistance() <= kTouchDistance;
    // A new pair whose nearest point is 0.01 away is not recorded; at 0.001 it begins, and back at
    // 0.01 it goes on touching.
    if (!was && !close) continue;
    // A pair can have several manifolds (compound shapes); it begins once.
    if (!now.insert(key).second) continue;
    if (!was) begun.push_back(m);
  }
  _touching = std::move(now);
  return begun;
}

void BulletContactTracker::Forget(const btCollisionObject* object) {
  std::erase_if(_touching,
                [object](const Pair& p) { return p.first == object || p.second == object; });
}

}  // namespace kelvaron
