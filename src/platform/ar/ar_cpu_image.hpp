#pragma once
// An image acquired from the AR runtime for reading on the CPU: the camera image (YUV 4:2:0,
// planes Y, U, V), the depth images (one 16-bit plane) or the confidence image (one 8-bit plane),
// or the camera image as RGBA for upload to the GPU (one plane, pixel stride 4).
//
// The image holds the runtime's buffer until it is released: call Release() (or let it go out of
// scope) as soon as the pixels have been read, also when the acquisition failed. Move-only.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kelvaron {

enum class ArImageKind { None, CameraYuv, CameraRgba, Depth, RawDepth, RawDepthConfidence };

struct ArImagePlane {
  const std::uint8_t* Data = nullptr;
  int DataLength = 0;   // bytes, up to and including the plane's last sample
  int RowStride = 0;    // bytes from one row to the next
  int PixelStride = 0;  // bytes from one sample to the next in a row
};

class ArCpuImage {
 public:
  ArCpuImage() = default;  // not available
  ArCpuImage(ArImageKind kind, int width, int height, std::int64_t timestampNs,
             std::vector<ArImagePlane> planes, std::shared_ptr<const void> owner)
      : kind_(kind),
        width_(width),
        height_(height),
        timestamp_(timestampNs),
        planes_(std::move(planes)),
        owner_(std::move(owner)) {}
  ArCpuImage(ArCpuImage&& other) noexcept { *this = std::move(other); }
  ArCpuImage& operator=(ArCpuImage&& other) noexcept {
    if (this != &other) {
      Release();
      kind_ = std::exchange(other.kind_, ArImageKind::None);
      width_ = std::exchange(other.width_, 0);
      height_ = std::exchange(other.height_, 0);
      timestamp_ = std::exchange(other.timestamp_, 0);
      planes_ = std::move(other.planes_);
      other.planes_.clear();
      owner_ = std::move(other.owner_);
    }
    return *this;
  }
  ArCpuImage(const ArCpuImage&) = delete;
  ArCpuImage& operator=(const ArCpuImage&) = delete;
  ~ArCpuImage() { Release(); }

  // False when the runtime had no image, and after Release().
  bool Valid() const { return owner_ != nullptr; }
  explicit operator bool() const { return Valid(); }
  ArImageKind Kind() const { return kind_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::int64_t TimestampNs() const { return timestamp_; }
  int PlaneCount() const { return static_cast<int>(planes_.size()); }
  // The plane, or an empty plane for an index out of range.
  ArImagePlane Plane(int index) const {
    return index >= 0 && index < PlaneCount() ? planes_[static_cast<std::size_t>(index)]
                                              : ArImagePlane{};
  }

  // Hands the buffer back to the runtime; the image reads as not available afterwards.
  void Release() {
    owner_.reset();
    planes_.clear();
    kind_ = ArImageKind::None;
    width_ = height_ = 0;
    timestamp_ = 0;
  }

 private:
  ArImageKind kind_ = ArImageKind::None;
  int width_ = 0;
  int height_ = 0;
  std::int64_t timestamp_ = 0;
  std::vector<ArImagePlane> planes_;
  std::shared_ptr<const void> owner_;
};

}  // namespace kelvaron
