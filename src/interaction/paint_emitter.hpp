#pragma once
// The paint demo's brush. Each Drop() leaves a copy of PaintPrefab at the emitter object's world
// position and rotation, under one container ("Strokes", a root object of the emitter's own scene,
// so a demo's paint goes with the demo); many drops in a row make a stroke. Clear() wipes the
// painting at once and leaves a fresh, empty "Strokes".
//
// Owns the container and every drop. Hooks: start (creates the container), destroy (removes
// everything). At most MaxDrops drops live: a drop past the limit takes the place of the oldest.
// Without PaintPrefab a drop does nothing, with one warning.
#include <deque>
#include <memory>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class ObjectTemplate;
class SceneObject;

class PaintEmitter : public Component {
 public:
  std::shared_ptr<ObjectTemplate> PaintPrefab;
  int MaxDrops = 2000;

  void Drop();
  void Clear();

  void Start() override;
  void OnDestroy() override;

  SceneObject* Root() const { return _root.Get(); }
  int DropCount() const { return static_cast<int>(_spawnedObjects.size()); }
  // The drops, oldest first.
  std::deque<Ref<SceneObject>> Drops() const { return _spawnedObjects; }

 private:
  void DestroyAll();
  SceneObject* Container();

  Ref<SceneObject> _root;
  std::deque<Ref<SceneObject>> _spawnedObjects;
  bool _warnedNoPrefab = false;
};

}  // namespace kelvaron
