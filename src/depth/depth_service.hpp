#pragma once
// The depth hub's state, owned by the engine: the active data source, the three depth textures, the
// registry of depth targets, the refresh flags, and the screen-rotation and camera matrices.
// DepthSource's class-level interface is a facade over the service of the current engine, so every
// engine (a run, a test) starts with the state a hub has before it first starts, and ends with it;
// nothing needs resetting between runs.
//
// A consumer that would rather be handed depth than reach for the facade takes the service
// (DepthService::Of(engine) or engine.Service<DepthService>()) and reads Frame(): one value with
// the arrays, intrinsics, matrices and an unprojector. The hub component (DepthSource) still runs
// the frame step that refreshes it; the service only holds what that step leaves.
//
// Main thread only, like the hub.
#include <memory>
#include <string>
#include <vector>

#include "core/math.hpp"
#include "depth/depth_frame.hpp"
#include "engine/object.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class DepthSource;
class DepthTarget;
class Engine;
class IDepthDataSource;
class Texture2D;

class DepthService {
 public:
  // The service of the current engine, made on first use; without an engine, one for the thread.
  static DepthService& Current();
  // The service of `engine`, made on first use.
  static DepthService& Of(Engine& engine);

  // This frame's depth as the hub knows it now (no attach check, no refresh).
  DepthFrame Frame() const;
  IDepthDataSource* Source() const { return _depthDataSource.get(); }

 private:
  friend class DepthSource;

  // A weak reference to the hub component that reads as absent once it is destroyed. The attach
  // check tests it on every depth lookup, so it avoids taking shared ownership as Ref does.
  struct InstanceRef {
    std::weak_ptr<Object> lifetime;
    DepthSource* component = nullptr;
    const Object* object = nullptr;  // the component, as an object (DepthSource is incomplete here)
    DepthSource* Get() const {
      return object && !lifetime.expired() && !object->IsDestroyed() ? component : nullptr;
    }
    void Set(DepthSource* hub);
  };

  std::shared_ptr<Texture2D> _depthTexture;
  std::shared_ptr<Texture2D> _rawDepthTexture;
  std::shared_ptr<Texture2D> _confidenceTexture;
  bool _newRawDepthAvailable = false;
  std::vector<Ref<DepthTarget>> _depthTargets;
  InstanceRef _instance;
  Mat4 _screenRotation{1.0f};
  // The orientation _screenRotation was made for (Unknown before the first step).
  ScreenOrientation _screenOrientation = ScreenOrientation::Unknown;
  Mat4 _localToWorldTransform{1.0f};
  bool _updateDepth = false;
  bool _updateRawDepth = false;
  bool _updateConfidence = false;
  bool _alwaysUpdateDepth = false;
  bool _alwaysUpdateRawDepth = false;
  bool _alwaysUpdateConfidence = false;
  std::shared_ptr<IDepthDataSource> _depthDataSource;
};

}  // namespace kelvaron
