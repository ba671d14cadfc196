#pragma once
// The depth data source over the AR runtime's C library (vimbra_sdk_c): it acquires the depth, raw
// depth and raw depth confidence images of the current frame, copies their bytes into its arrays
// and into the textures the hub hands it, derives the depth intrinsics from the camera texture's,
// and answers region-confidence queries. Every image acquired is released within the call.
//
// Failures of the runtime (no session, no image for this frame) are logged as errors, every time,
// and leave the previous arrays, textures and sizes in place.
#include <cstdint>
#include <vector>

#include "depth/depth_data_source.hpp"
#include "engine/object.hpp"
#include "platform/ar/ar_types.hpp"
#include "platform/vimbra_sdk_c.h"

namespace kelvaron {

struct ArNativeSession;

class MotionStereoDepthDataSource : public Reflectable, public IDepthDataSource {
 public:
  // One of the three acquire operations: gives true and a live image handle on success.
  using AcquireDepthImageDelegate = bool (MotionStereoDepthDataSource::*)(const ArSession* session,
                                                                          const ArFrame* frame,
                                                                          ArImage** depthImage);

  bool Initialized() const override { return _initialized; }
  const std::vector<std::int16_t>& DepthArray() const override { return _depthArray; }
  const std::vector<std::int16_t>& RawDepthArray() const override { return _rawDepthArray; }
  const std::vector<std::uint8_t>& ConfidenceArray() const override { return _confidenceArray; }
  Vec2 FocalLength() const override { return _depthCameraIntrinsics.FocalLength; }
  Vec2 PrincipalPoint() const override { return _depthCameraIntrinsics.PrincipalPoint; }
  Vec2i ImageDimensions() const override { return _depthCameraIntrinsics.ImageDimensions; }

  void UpdateDepthTexture(std::shared_ptr<Texture2D>& depthTexture) override;
  void UpdateRawDepthTexture(std::shared_ptr<Texture2D>& depthTexture) override;
  void UpdateConfidenceTexture(std::shared_ptr<Texture2D>& confidenceTexture) override;
  const std::vector<std::int16_t>& UpdateDepthArray() override;
  const std::vector<std::int16_t>& UpdateRawDepthArray() override;
  const std::vector<std::uint8_t>& UpdateConfidenceArray() override;
  bool NewRawDepthAvailable() override;
  float GetRegionConfidence(const RectI& region) override;

 private:
  // The runtime's current native session, or null after logging "NativeSession is null.".
  static const ArNativeSession* GetNativeSession();
  void InitializeCameraIntrinsics();
  template <typename T>
  void UpdateTexture(std::shared_ptr<Texture2D>& texture, std::vector<T>& dataArray,
                     AcquireDepthImageDelegate acquireImageDelegate);
  template <typename T>
  void UpdateDepthArray(std::vector<T>& dataArray, AcquireDepthImageDelegate acquireImageDelegate);
  bool AcquireDepthImage(const ArSession* session, const ArFrame* frame, ArImage** depthImage);
  bool AcquireRawDepthImage(const ArSession* session, const ArFrame* frame, ArImage** depthImage);
  bool AcquireRawDepthConfidenceImage(const ArSession* session, const ArFrame* frame,
                                      ArImage** depthImage);
  // Reads the timestamp of the current frame's raw depth image without copying it (and without
  // logging when there is none).
  void PeekRawDepthTimestamp();

  std::vector<std::int16_t> _depthArray;
  std::vector<std::int16_t> _rawDepthArray;
  std::vector<std::uint8_t> _confidenceArray;
  std::int64_t _rawDepthTimestamp = 0;
  std::int64_t _rawDepthTimestampPrevious = 0;
  std::int32_t _depthHeight = 0;
  std::int32_t _depthWidth = 0;
  bool _initialized = false;
  CameraIntrinsics _depthCameraIntrinsics;
};

}  // namespace kelvaron
