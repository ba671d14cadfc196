#pragma once
// Containers for objects that components spawn at run time ("Projectiles", "Strokes",
// "Waypoints", "Colliders"). A container is an empty root object of the spawning component's own
// scene, at the world origin, so it and everything under it go when that scene is unloaded: a
// demo's spawned objects never survive into the base scene or the next demo.
#include <string>

namespace kelvaron {

class Component;
class SceneObject;

// A new, empty container named `name` in `owner`'s scene. A component kept across loads (or
// without a scene) spawns into the active scene.
SceneObject* CreateSpawnContainer(const Component& owner, const std::string& name);
// The live root object named `name` in `owner`'s scene, created there when there is none, for
// spawners that share one container.
SceneObject* FindOrCreateSpawnContainer(const Component& owner, const std::string& name);

}  // namespace kelvaron
