#include "depth/depth_service.hpp"

#include "depth/depth_data_source.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"

namespace kelvaron {

namespace {
// The last engine's service, by run id (a new engine may reuse an old one's address). Plain values,
// so that reading them costs no thread-local initialisation check: this runs on every depth read.
// Initial-exec: the library is loaded with the program (or early by Python), and this way a read is
// one load instead of a call into the dynamic loader.
[[gnu::tls_model("initial-exec")]] thread_local std::uint64_t cachedRun = 0;
[[gnu::tls_model("initial-exec")]] thread_local DepthService* cachedService = nullptr;
}  // namespace

DepthService& DepthService::Current() {
  Engine* engine = Engine::Current();
  if (!engine) {
    thread_local DepthService detached;  // for calls without an engine
    return detached;
  }
  if (engine->RunId() != cachedRun || !cachedService) {
    cachedService = &Of(*engine);
    cachedRun = engine->RunId();
  }
  return *cachedService;
}

DepthService& DepthService::Of(Engine& engine) {
  return engine.OwnedService<DepthService>();
}

void DepthService::InstanceRef::Set(DepthSource* hub) {
  component = hub;
  object = hub;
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
