/*
 * Swaps the island manager of Bullet's discrete world for one that joins bodies by contact.
 * updateActivationState numbers the movable bodies, sizes the union-find to that count and then
 * unites the two bodies of each manifold that has contact points. The constructor makes the
 * exchange once the base class has built its own manager.
 */
#include "backends/physics/bullet_dynamics_world.hpp"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <new>

namespace kelvaron {
namespace {

class ContactIslandManager : public btSimulationIslandManager {
 public:
  // As Bullet's, but the unions come from contact manifolds rather than broadphase pairs.
  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
    int index = 0;
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      btCollisionObject* object = objects[i];
      // Tags index the union-find, so only movable bodies are numbered: dynamic, static, dynamic
      // yields tags 0 and 1 and a union-find of size 2.
      if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
      object->setCompanionId(-1);
      object->setHitFraction(1);
    }
    initUnionFind(index);
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      // Static and kinematic bodies do not merge, so two stacks on one floor stay separate islands
      // and the floor's tag is not used as an index.
      if (a->mergesSimulationIslands() && b->mergesSimulationIslands())
        getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
    }
  }
};

}  // namespace

BulletDynamicsWorld::BulletDynamicsWorld(btDispatcher* dispatcher,
                                         btBroadphaseInterface* broadphase,
                                         btConstraintSolver* solver,
                                         btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
  // The base class made its manager this way and frees whatever manager it owns this way.
  m_islandManager->~btSimulationIslandManager();
  // The destructor has already run by hand, so only the memory is left to free.
  btAlignedFree(m_islandManager);
  void* memory = btAlignedAlloc(sizeof(ContactIslandManager), 16);
  m_islandManager = new (memory) ContactIslandManager();
}

}  // namespace kelvaron
