#pragma once
// Bullet's dynamics world with simulation islands made of bodies that touch. Bullet's own islands
// join every pair of bodies whose bounding boxes overlap, so one jittering body keeps its resting
// neighbours awake for seconds; here only pairs with contact points are joined, so a body sleeps
// once it and what it touches are at rest.
#include <btBulletDynamicsCommon.h>

namespace kelvaron {

class BulletDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  BulletDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                      btConstraintSolver* solver, btCollisionConfiguration* configuration);
};

}  // namespace kelvaron
