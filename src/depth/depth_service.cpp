#include "depth/depth_service.hpp"

#include "depth/depth_data_source.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"

namespace kelvaron {

DepthService& DepthService::Current() {
  // The lookup by type runs on every depth read; remember the last engine's service (by run id,
  // since a new engine may reuse an old one's address). One thread-local record: one lookup.
  struct Cache {
    std::uint64_t run = 0;
    DepthService* service = nullptr;
    DepthService detached;  // for calls without an engine
  };
  thread_local Cache cache;
  Engine* engine = Engine::Current();
  if (!engine) return cache.detached;
  if (engine->RunId() != cache.run || !cache.service) {
    cache.service = &Of(*engine);
    cache.run = engine->RunId();
  }
  return *cache.service;
}

DepthService& DepthService::Of(Engine& engine) {
  return engine.OwnedService<DepthService>();
}

DepthSource* DepthService::InstanceRef::Get() const {
  return component && !lifetime.expired() && !component->IsDestroyed() ? component : nullptr;
}

void DepthService::InstanceRef::Set(DepthSource* hub) {
  component = hub;
  lifetime = hub ? hub->weak_from_this() : std::weak_ptr<Object>();
}

DepthFrame DepthService::Frame() const {
  DepthFrame frame;
  frame.LocalToWorld = _localToWorldTransform;
  frame.ScreenRotation = _screenRotation;
  frame.Orientation = _screenOrientation;
  if (!_depthDataSource) return frame;
  const IDepthDataSource& source = *_depthDataSource;
  frame.Initialized = source.Initialized();
  frame.Intrinsics = {source.FocalLength(), source.PrincipalPoint(), source.ImageDimensions()};
  frame.Depth = &source.DepthArray();
  frame.RawDepth = &source.RawDepthArray();
  frame.Confidence = &source.ConfidenceArray();
  return frame;
}

}  // namespace kelvaron
