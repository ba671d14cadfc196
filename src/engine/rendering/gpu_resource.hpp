#pragma once
// GPU-side state of an engine rendering object. The render device creates and owns what derives
// from this; engine objects only hold it, so the engine layer never sees the graphics API.
namespace kelvaron {

class GpuResource {
 public:
  virtual ~GpuResource() = default;
};

}  // namespace kelvaron
