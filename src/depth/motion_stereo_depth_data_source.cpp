/*
 * Copies the AR runtime's depth, raw depth and confidence images of the current frame into arrays
 * and textures. The three kinds share two template fills: a public update hands over its array,
 * and perhaps a texture, with a pointer to the member function that acquires its image. The fill
 * reads plane 0 and releases the image when it returns. Texture fills also record the image size
 * and rescale the camera intrinsics when it changes; array-only fills leave both alone. Raw depth
 * acquisitions store the image's timestamp, which NewRawDepthAvailable compares with the one from
 * its previous call. A failed acquisition leaves the earlier contents in place.
 */
#include "depth/motion_stereo_depth_data_source.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/log.hpp"
#include "depth/current_ar_session.hpp"
#include "depth/utilities.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/texture.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {
namespace {

// Plane 0 of an acquired image.
struct PlaneData {
  const std::uint8_t* data = nullptr;
  std::int32_t dataLength = 0;
  // Bytes from one pixel to the next. It stays 0 when the runtime fills nothing in, so it must be
  // tested before anything is divided by it.
  std::int32_t pixelStride = 0;
};

// The data pointer leads into the image's own memory, so the result may be used only while the
// AcquiredImage that holds the image is alive.
PlaneData ReadPlane0(const ArSession* session, const ArImage* image) {
  PlaneData plane;
  ArImage_getPlaneData(session, image, 0, &plane.data, &plane.dataLength);
  ArImage_getPlanePixelStride(session, image, 0, &plane.pixelStride);
  return plane;
}

// Copies up to dataArray.size() elements from the plane: bytes when the pixel stride is 1, signed
// 16-bit little-endian values otherwise. Never reads past the plane's data length.
template <typename T>
void CopyPlane(const PlaneData& plane, std::vector<T>& dataArray) {
  if (!plane.data || plane.dataLength <= 0) return;
  const std::size_t available = static_cast<std::size_t>(plane.dataLength);
  if (plane.pixelStride == 1) {
    // The shorter side sets the count, and elements beyond it keep their old values: 60 plane
    // bytes into 100 elements leave the last 40 untouched.
    const std::size_t n = std::min(dataArray.size(), available);
    if constexpr (sizeof(T) == 1)
      std::memcpy(dataArray.data(), plane.data, n);
    else
      std::copy_n(plane.data, n, dataArray.begin());
  } else {
    // The count is in 16-bit values and an odd last byte is dropped, so 7 bytes give 3 values.
    const std::size_t n = std::min(dataArray.size(), available / 2);
    if constexpr (sizeof(T) == 2) {
      std::memcpy(dataArray.data(), plane.data, n * 2);
    } else {
      // For one-byte elements each 16-bit value is narrowed to its low byte, so 300 becomes 44 in
      // an unsigned array.
      for (std::size_t i = 0; i < n; ++i) {
        std::int16_t value;
        // Copying the bytes avoids reading a 16-bit value through a pointer that may not be
        // aligned for it.
        std::memcpy(&value, plane.data + 2 * i, 2);
        dataArray[i] = static_cast<T>(value);
      }
    }
  }
}

// An image of the current frame, released when the scope ends.
class AcquiredImage {
 public:
  AcquiredImage() = default;
  ~AcquiredImage() {
    // The handle is still null after a failed acquisition, and then there is nothing to release.
    if (_image) ArImage_release(_image);
  }
  // A copy would release the same image a second time.
  AcquiredImage(const AcquiredImage&) = delete;
  AcquiredImage& operator=(const AcquiredImage&) = delete;
  // The address for an acquire call to fill. Use it for one acquisition per object, because a
  // second would overwrite the handle without releasing the first image.
  ArImage** Out() { return &_image; }
  ArImage* Get() const { return _image; }

 private:
  ArImage* _image = nullptr;
};

}  // namespace

const ArNativeSession* MotionStereoDepthDataSource::GetNativeSession() {
  const IArSession* session = CurrentArSession();
  const ArNativeSession* native = session ? session->NativeSession() : nullptr;
  if (!native) Log::Error("NativeSession is null.");
  return native;
}

// ---- Acquire operations ----

bool MotionStereoDepthDataSource::AcquireDepthImage(const ArSession* session, const ArFrame* frame,
                                                    ArImage** depthImage) {
  const ArStatus status = ArFrame_acquireDepthImage(session, frame, depthImage);
  if (status == AR_SUCCESS) return true;
  Log::Error(std::string("DepthHelper::AcquireDepthImage could not get depth data, status: ") +
             ArStatus_getName(status));
  return false;
}

bool MotionStereoDepthDataSource::AcquireRawDepthImage(const ArSession* session,
                                                       const ArFrame* frame, ArImage** depthImage) {
  const ArStatus status = ArFrame_acquireRawDepthImage(session, frame, depthImage);
  if (status != AR_SUCCESS) {
    Log::Error(
        std::string(
            "DepthHelper::AcquireSparseDepthImage could not get sparse depth data, status: ") +
        ArStatus_getName(status));
    return false;
  }
  // Only the latest timestamp moves here. The previous one belongs to NewRawDepthAvailable, so
  // copying raw depth between two of its calls does not hide a new image from it.
  ArImage_getTimestamp(session, *depthImage, &_rawDepthTimestamp);
  return true;
}

bool MotionStereoDepthDataSource::AcquireRawDepthConfidenceImage(const ArSession* session,
                                                                 const ArFrame* frame,
                                                                 ArImage** depthImage) {
  const ArStatus status = ArFrame_acquireRawDepthConfidenceImage(session, frame, depthImage);
  if (status == AR_SUCCESS) return true;
  Log::Error(
      std::string("DepthHelper::AcquireSparseDepthConfidenceImage could not get data, status: ") +
      ArStatus_getName(status));
  return false;
}

// ---- Fills ----

template <typename T>
void MotionStereoDepthDataSource::UpdateTexture(std::shared_ptr<Texture2D>& texture,
                                                std::vector<T>& dataArray,
                                                AcquireDepthImageDelegate acquireImageDelegate) {
  const ArNativeSession* native = GetNativeSession();
  if (!native) return;
  AcquiredImage image;
  if (!(this->*acquireImageDelegate)(native->SessionHandle, native->FrameHandle, image.Out()))
    return;  // the array and the texture keep their contents

  // The size is shared by all three image kinds, so a fill whose image differs in size from the
  // last one recomputes the intrinsics, even if that last one was of another kind.
  const std::int32_t previousWidth = _depthWidth;
  const std::int32_t previousHeight = _depthHeight;
  ArImage_getWidth(native->SessionHandle, image.Get(), &_depthWidth);
  ArImage_getHeight(native->SessionHandle, image.Get(), &_depthHeight);
  if (_depthWidth != previousWidth || _depthHeight != previousHeight) InitializeCameraIntrinsics();

  const PlaneData plane = ReadPlane0(native->SessionHandle, image.Get());
  if (plane.pixelStride <= 0 || !plane.data) return;  // no pixels to copy
  // A 160 x 90 image with two bytes per pixel has 28800 bytes and so gives 14400 elements.
  const std::size_t n = static_cast<std::size_t>(plane.dataLength / plane.pixelStride);
  if (dataArray.size() != n) dataArray.resize(n);
  CopyPlane(plane, dataArray);

  // A texture of another format would refuse the bytes, so the format is checked as well as size.
  const TextureFormat format = plane.pixelStride == 1 ? TextureFormat::R8 : TextureFormat::RGB565;
  // An existing texture is changed in place, so others who share the pointer see the new size and
  // contents.
  if (!texture) texture = std::make_shared<Texture2D>(_depthWidth, _depthHeight, format, false);
  if (texture->Width() != _depthWidth || texture->Height() != _depthHeight ||
      texture->Format() != format)
    texture->Reinitialize(_depthWidth, _depthHeight, format, false);
  if (!texture->LoadRawTextureData(plane.data, static_cast<std::size_t>(plane.dataLength)))
    Log::Error("MotionStereoDepthDataSource: an image plane of " +
               std::to_string(plane.dataLength) + " bytes does not fill a " +
               std::to_string(_depthWidth) + " x " + std::to_string(_depthHeight) + " texture");
  texture->Apply();
}

template <typename T>
void MotionStereoDepthDataSource::UpdateDepthArray(std::vector<T>& dataArray,
                                                   AcquireDepthImageDelegate acquireImageDelegate) {
  const ArNativeSession* native = GetNativeSession();
  if (!native) return;
  AcquiredImage image;
  if (!(this->*acquireImageDelegate)(native->SessionHandle, native->FrameHandle, image.Out()))
    return;

  std::int32_t width = 0;
  std::int32_t height = 0;
  ArImage_getWidth(native->SessionHandle, image.Get(), &width);
  ArImage_getHeight(native->SessionHandle, image.Get(), &height);
  const PlaneData plane = ReadPlane0(native->SessionHandle, image.Get());
  // Negative sizes are clamped before the cast, which would otherwise turn -1 into a huge length.
  const std::size_t n =
      static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height));
  // Elements added here start at zero, which the hub reads as no depth.
  if (dataArray.size() != n) dataArray.resize(n);
  CopyPlane(plane, dataArray);
}

// One acquisition fills both the texture and the depth array, so after a successful copy the two
// show the same image.
void MotionStereoDepthDataSource::UpdateDepthTexture(std::shared_ptr<Texture2D>& depthTexture) {
  UpdateTexture(depthTexture, _depthArray, &MotionStereoDepthDataSource::AcquireDepthImage);
}

void MotionStereoDepthDataSource::UpdateRawDepthTexture(std::shared_ptr<Texture2D>& depthTexture) {
  UpdateTexture(depthTexture, _rawDepthArray, &MotionStereoDepthDataSource::AcquireRawDepthImage);
}

void MotionStereoDepthDataSource::UpdateConfidenceTexture(
    std::shared_ptr<Texture2D>& confidenceTexture) {
  UpdateTexture(confidenceTexture, _confidenceArray,
                &MotionStereoDepthDataSource::AcquireRawDepthConfidenceImage);
}

// The reference is to the member array, which the next depth update overwrites; after a failed
// acquisition it still holds the earlier depth.
const std::vector<std::int16_t>& MotionStereoDepthDataSource::UpdateDepthArray() {
  UpdateDepthArray(_depthArray, &MotionStereoDepthDataSource::AcquireDepthImage);
  return _depthArray;
}

const std::vector<std::int16_t>& MotionStereoDepthDataSource::UpdateRawDepthArray() {
  UpdateDepthArray(_rawDepthArray, &MotionStereoDepthDataSource::AcquireRawDepthImage);
  return _rawDepthArray;
}

const std::vector<std::uint8_t>& MotionStereoDepthDataSource::UpdateConfidenceArray() {
  UpdateDepthArray(_confidenceArray, &MotionStereoDepthDataSource::AcquireRawDepthConfidenceImage);
  return _confidenceArray;
}

// ---- Intrinsics, raw depth news, region confidence ----

void MotionStereoDepthDataSource::InitializeCameraIntrinsics() {
  // The session's intrinsics apply to the camera texture and are scaled to the depth image. With a
  // 1920 x 1080 texture and 160 x 90 depth the ratio is 1/12, so a focal length of 1500 becomes
  // 125. They are read afresh each time, so the ratio is not applied twice.
  const IArSession* session = CurrentArSession();
  if (session) _depthCameraIntrinsics = session->Frame().TextureIntrinsics();
  const Vec2i texture = _depthCameraIntrinsics.ImageDimensions;
  // A runtime that reports no texture size gives no intrinsics rather than infinities.
  const Vec2 ratio = texture.x > 0 && texture.y > 0
                         ? Vec2(static_cast<float>(_depthWidth) / static_cast<float>(texture.x),
                                static_cast<float>(_depthHeight) / static_cast<float>(texture.y))
                         : Vec2(0.0f);
  _depthCameraIntrinsics.FocalLength =
      Utilities::MultiplyVector2(_depthCameraIntrinsics.FocalLength, ratio);
  _depthCameraIntrinsics.PrincipalPoint =
      Utilities::MultiplyVector2(_depthCameraIntrinsics.PrincipalPoint, ratio);
  _initialized = true;
  // This has to follow the ratio, which needs the texture size that is replaced here.
  _depthCameraIntrinsics.ImageDimensions = Vec2i(_depthWidth, _depthHeight);
}

// A missing session or image is not logged here: the timestamp stays as it was, and the caller
// sees no news from this peek.
void MotionStereoDepthDataSource::PeekRawDepthTimestamp() {
  const IArSession* session = CurrentArSession();
  const ArNativeSession* native = session ? session->NativeSession() : nullptr;
  if (!native) return;
  AcquiredImage image;
  if (ArFrame_acquireRawDepthImage(native->SessionHandle, native->FrameHandle, image.Out()) ==
      AR_SUCCESS)
    ArImage_getTimestamp(native->SessionHandle, image.Get(), &_rawDepthTimestamp);
}

bool MotionStereoDepthDataSource::NewRawDepthAvailable() {
  // The timestamp is brought up to this frame first, so that the answer is about this frame's raw
  // image and not about the last one somebody happened to copy.
  PeekRawDepthTimestamp();
  // Asking uses up the news: timestamps 100, 100, 130 after a previous 0 answer true, false, true.
  // A second call in the same frame normally answers false, so the result must be kept if several
  // readers need it.
  const std::int64_t previous = _rawDepthTimestampPrevious;
  _rawDepthTimestampPrevious = _rawDepthTimestamp;
  return _rawDepthTimestamp != previous;
}

// The region reaches the runtime unchanged, in screen pixels from the top left. Without a session
// the answer is 0, unlike the hub's -1 for having no data source.
float MotionStereoDepthDataSource::GetRegionConfidence(const RectI& region) {
  const ArNativeSession* native = GetNativeSession();
  if (!native) return 0.0f;
  float value = 0.0f;
  ArFrame_getDepthRegionConfidence_private(native->SessionHandle, native->FrameHandle, region.x,
                                           region.y, region.width, region.height, &value);
  return value;
}

KELVARON_REGISTER_CLASS(MotionStereoDepthDataSource, [](auto&) {});

}  // namespace kelvaron
