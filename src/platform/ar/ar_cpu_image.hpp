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
      : _kind(kind),
        _width(width),
        _height(height),
        _timestamp(timestampNs),
        _planes(std::move(planes)),
        _owner(std::move(owner)) {}
  ArCpuImage(ArCpuImage&& other) noexcept { *this = std::move(other); }
  ArCpuImage& operator=(ArCpuImage&& other) noexcept {
    if (this != &other) {
      Release();
      _kind = std::exchange(other._kind, ArImageKind::None);
      _width = std::exchange(other._width, 0);
      _height = std::exchange(other._height, 0);
      _timestamp = std::exchange(other._timestamp, 0);
      _planes = std::move(other._planes);
      other._planes.clear();
      _owner = std::move(other._owner);
    }
    return *this;
  }
  ArCpuImage(const ArCpuImage&) = delete;
  ArCpuImage& operator=(const ArCpuImage&) = delete;
  ~ArCpuImage() { Release(); }

  // False when the runtime had no image, and after Release().
  bool Valid() const { return _owner != nullptr; }
  explicit operator bool() const { return Valid(); }
  ArImageKind Kind() const { return _kind; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  std::int64_t TimestampNs() const { return _timestamp; }
  int PlaneCount() const { return static_cast<int>(_planes.size()); }
  // The plane, or an empty plane for an index out of range.
  ArImagePlane Plane(int index) const {
    return index >= 0 && index < PlaneCount() ? _planes[static_cast<std::size_t>(index)]
                                              : ArImagePlane{};
  }

  // Hands the buffer back to the runtime; the image reads as not available afterwards.
  void Release() {
    _owner.reset();
    _planes.clear();
    _kind = ArImageKind::None;
    _width = _height = 0;
    _timestamp = 0;
  }

 private:
  ArImageKind _kind = ArImageKind::None;
  int _width = 0;
  int _height = 0;
  std::int64_t _timestamp = 0;
  std::vector<ArImagePlane> _planes;
  std::shared_ptr<const void> _owner;
};

}  // namespace kelvaron
