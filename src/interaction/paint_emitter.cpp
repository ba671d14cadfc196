/*
 * Instantiates copies of a prefab under a lazily created root object and tracks them in a deque,
 * newest at the back, so trimming from the front removes the oldest. Start, Drop and Clear all
 * reach the root through Container. Clear and OnDestroy share DestroyAll, which empties the deque
 * along with the root.
 */
#include "interaction/paint_emitter.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/spawn_container.hpp"

namespace kelvaron {
namespace {
constexpr const char* kContainerName = "Strokes";

// Gone from view at once; destroyed at the end of the frame.
void Remove(Engine& engine, SceneObject* object) {
  if (!object) return;
  object->SetActive(false);
  engine.Destroy(object);
}
}  // namespace

SceneObject* PaintEmitter::Container() {
  // Made again whenever the reference is empty, so Drop works before Start has run as well as
  // after DestroyAll.
  if (!_root) _root = CreateSpawnContainer(*this, kContainerName);
  return _root.Get();
}

void PaintEmitter::Start() {
  Container();
}

void PaintEmitter::Drop() {
  if (!PaintPrefab) {
    if (!_warnedNoPrefab) Log::Warning("PaintEmitter has no PaintPrefab; nothing is painted");
    _warnedNoPrefab = true;
    return;
  }
  SceneObject* root = Container();
  SceneObject* drop = GetEngine().Instantiate(*PaintPrefab, &root->GetTransform());
  if (!drop) return;
  drop->GetTransform().SetPositionAndRotation(GetTransform().Position(), GetTransform().Rotation());
  _spawnedObjects.emplace_back(drop);
  // A MaxDrops of 0 or less turns the limit off. With 2000, the 2001st drop makes one pop; the
  // loop also catches up when MaxDrops is lowered while running.
  while (MaxDrops > 0 && static_cast<int>(_spawnedObjects.size()) > MaxDrops) {
    Remove(GetEngine(), _spawnedObjects.front().Get());
    _spawnedObjects.pop_front();
  }
}

void PaintEmitter::DestroyAll() {
  for (const Ref<SceneObject>& drop : _spawnedObjects) Remove(GetEngine(), drop.Get());
  _spawnedObjects.clear();
  Remove(GetEngine(), _root.Get());
  // Emptying the reference lets Clear build a new root in the same frame, while the old one still
  // awaits destruction.
  _root = nullptr;
}

void PaintEmitter::Clear() {
  DestroyAll();
  Container();
}

void PaintEmitter::OnDestroy() {
  DestroyAll();
}

KELVARON_REGISTER_CLASS(PaintEmitter, [](auto& c) {
  c.Field("PaintPrefab", &PaintEmitter::PaintPrefab);
  c.Field("MaxDrops", &PaintEmitter::MaxDrops);
  c.Method("Drop", &PaintEmitter::Drop);
  c.Method("Clear", &PaintEmitter::Clear);
})

}  // namespace kelvaron
