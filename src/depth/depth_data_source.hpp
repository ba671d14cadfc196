#pragma once
// The contract of a depth data source: the one object that talks to the AR runtime for depth. It
// acquires the current depth, raw depth and confidence images, copies them into its arrays and into
// the textures it is handed, and knows the intrinsics of the depth image. The depth hub
// (DepthSource) owns exactly one source and is its only caller in normal operation.
//
// Arrays are row-major, row 0 first as the runtime delivers the image; pixel (x, y) sits at
// x + y * width. Depth and raw depth hold signed millimetres along the viewing axis (0 = no depth);
// confidence holds one byte per raw depth pixel (0 = no confidence). The source owns the arrays and
// refills them in place; their length changes only with the image size.
//
// Textures: depth and raw depth in the 16-bit 5-6-5 format, each texel the millimetre value
// unchanged (raw little-endian bytes); confidence in R8. A texture whose size differs from the
// image is reallocated before the bytes are loaded. When the runtime has no image for the current
// frame an update changes nothing and the previous contents stay.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.hpp"

namespace kelvaron {

class Texture2D;

class IDepthDataSource {
 public:
  virtual ~IDepthDataSource() = default;

  // True once the source has received a depth image and set its intrinsics.
  virtual bool Initialized() const = 0;
  // The arrays as last filled.
  virtual const std::vector<std::int16_t>& DepthArray() const = 0;
  virtual const std::vector<std::int16_t>& RawDepthArray() const = 0;
  virtual const std::vector<std::uint8_t>& ConfidenceArray() const = 0;
  // Intrinsics of the depth image, in its pixels; all zero before the first image.
  virtual Vec2 FocalLength() const = 0;
  virtual Vec2 PrincipalPoint() const = 0;
  virtual Vec2i ImageDimensions() const = 0;

  // Acquire the current image and refill the matching array and the texture from it; the image
  // size and intrinsics follow when the size changed. The raw update records the raw image's
  // timestamp. The texture is passed by reference so that a source may replace the object; a null
  // texture is created.
  virtual void UpdateDepthTexture(std::shared_ptr<Texture2D>& depthTexture) = 0;
  virtual void UpdateRawDepthTexture(std::shared_ptr<Texture2D>& depthTexture) = 0;
  virtual void UpdateConfidenceTexture(std::shared_ptr<Texture2D>& confidenceTexture) = 0;

  // Acquire the current image and refill only the array; textures, image size and intrinsics stay.
  virtual const std::vector<std::int16_t>& UpdateDepthArray() = 0;
  virtual const std::vector<std::int16_t>& UpdateRawDepthArray() = 0;
  virtual const std::vector<std::uint8_t>& UpdateConfidenceArray() = 0;

  // True when the raw depth timestamp differs from the one seen at the previous call; each call
  // remembers the current timestamp as seen.
  virtual bool NewRawDepthAvailable() = 0;
  // Confidence of the depth in a screen rectangle (top-left screen pixels), from the AR runtime;
  // -1 means no value.
  virtual float GetRegionConfidence(const RectI& region) = 0;
};

}  // namespace kelvaron
