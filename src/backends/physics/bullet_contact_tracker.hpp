#pragma once
// Which pairs of collision objects touch, from one simulation step to the next, so that a contact
// begins once per new pair. A pair begins when one of its contact points comes within
// kTouchDistance; it stays touching while the pair keeps any contact point, which spares resting
// and jittering bodies repeated beginnings.
#include <unordered_set>
#include <utility>
#include <vector>

class btCollisionObject;
class btDispatcher;
class btPersistentManifold;

namespace kelvaron {

class BulletContactTracker {
 public:
  static constexpr float kTouchDistance = 0.002f;  // metres

  // After a simulation step: the manifolds of the pairs that began touching in it.
  std::vector<const btPersistentManifold*> Update(btDispatcher& dispatcher);
  // A removed object's pairs end; a later object at the same address starts afresh.
  void Forget(const btCollisionObject* object);

 private:
  using Pair = std::pair<const btCollisionObject*, const btCollisionObject*>;
  struct PairHash {
    std::size_t operator()(const Pair& p) const;
  };
  static Pair Key(const btCollisionObject* a, const btCollisionObject* b);
  std::unordered_set<Pair, PairHash> _touching;
};

}  // namespace kelvaron
