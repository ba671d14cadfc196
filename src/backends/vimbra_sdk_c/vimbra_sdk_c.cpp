// The C library over the desktop runtime bound with VimbraRuntime::SetCurrent.
#include <mutex>
#include <unordered_set>

#include "backends/vimbra/vimbra_native.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra_sdk_c/c_sessions.hpp"
#include "platform/vimbra_sdk_c.h"

namespace kelvaron::vimbra {
namespace {

// Image handles are checked against the live set, so that a stale or foreign handle is refused
// instead of read.
struct LiveImages {
  std::mutex mutex;
  std::unordered_set<const ArImage*> handles;
};

// The function-local static is built on the first call, and C++ makes that first construction
// happen once even when threads race for it. The set and its mutex therefore exist before any
// handle is checked.
LiveImages& Live() {
  static LiveImages live;
  return live;
}

// The handle is looked up by address and not dereferenced, so a pointer to an image that was
// already deleted can be asked about. Getters call this before they read a field.
bool IsLive(const ArImage* image) {
  if (!image) return false;
  std::lock_guard<std::mutex> lock(Live().mutex);
  return Live().handles.count(image) > 0;
}

// The bound runtime's current frame, if both handles belong to the bound runtime: its own
// native handles, or the handle of the simulated session a C program made of it.
const VimbraFrame* BoundFrame(const ArSession* session, const ArFrame* frame) {
  VimbraRuntime* runtime = VimbraRuntime::Current();
  if (!runtime || !session || !frame) return nullptr;
  const ArNativeSession* native = runtime->NativeSession();
  // A null `frame` was refused above, so a runtime whose FrameHandle is null cannot match here by
  // accident.
  if (!native || frame != native->FrameHandle) return nullptr;
  // The session handle may match in two ways: it is the runtime's own native handle, or it is a
  // simulated session whose runtime is the bound one. A simulated session that has lost the
  // binding to another one is refused.
  if (session != native->SessionHandle && SimulatedSessionRuntime(session) != runtime)
    return nullptr;
  // This points into the runtime and passes no ownership. The callers here use it within one call
  // and do not store it.
  return &runtime->CurrentFrame();
}

// Builds a handle that the C caller must give back through ArImage_release. `owner` is the shared
// object whose pixels the planes point at; keeping it in the image holds those pixels in memory
// after the runtime has gone on to another frame.
ArImage* NewImage(ArImageFormat format, int width, int height, std::int64_t timestamp,
                  std::vector<ArImagePlane> planes, std::shared_ptr<const void> owner) {
  auto* image = new ArImage_;
  image->format = format;
  image->width = width;
  image->height = height;
  image->timestampNs = timestamp;
  image->planes = std::move(planes);
  image->owner = std::move(owner);
  // Registration comes last, when all the fields are filled. From here on the getters accept the
  // handle and LiveNativeImageCount includes it.
  std::lock_guard<std::mutex> lock(Live().mutex);
  Live().handles.insert(image);
  return image;
}

// The shared front of the four acquire functions. `make` runs only with a bound frame and a
// non-null `out`; it sets the image on success and otherwise returns the status that explains why
// there is none.
template <typename Make>
ArStatus Acquire(const ArSession* session, const ArFrame* frame, ArImage** out, Make make) {
  // Cleared before any check, so a failed call leaves the caller with null and not with an old
  // handle.
  if (out) *out = nullptr;
  const VimbraFrame* f = BoundFrame(session, frame);
  if (!f || !out) return AR_ERROR_INVALID_ARGUMENT;
  return make(*f, *out);
}

// Null for a dead handle or an index outside the planes: with 3 planes, 0 to 2 are accepted, while
// -1 and 3 are not. IsLive must stay first, because the size test already reads the image.
const ArImagePlane* PlaneOf(const ArImage* image, int32_t index) {
  if (!IsLive(image) || index < 0 || index >= int32_t(image->planes.size())) return nullptr;
  return &image->planes[std::size_t(index)];
}

}  // namespace

// Images acquired and not yet released. Each successful acquire adds one and its release takes one
// away, so a balanced caller comes back to 0.
int LiveNativeImageCount() {
  std::lock_guard<std::mutex> lock(Live().mutex);
  return int(Live().handles.size());
}

}  // namespace kelvaron::vimbra

using kelvaron::vimbra::VimbraFrame;

extern "C" {

const char* ArStatus_getName(ArStatus status) {
  switch (status) {
    case AR_SUCCESS:
      return "AR_SUCCESS";
    case AR_ERROR_INVALID_ARGUMENT:
      return "AR_ERROR_INVALID_ARGUMENT";
    case AR_ERROR_SESSION_PAUSED:
      return "AR_ERROR_SESSION_PAUSED";
    case AR_ERROR_NOT_TRACKING:
      return "AR_ERROR_NOT_TRACKING";
    case AR_ERROR_NOT_YET_AVAILABLE:
      return "AR_ERROR_NOT_YET_AVAILABLE";
    case AR_ERROR_UNSUPPORTED_CONFIGURATION:
      return "AR_ERROR_UNSUPPORTED_CONFIGURATION";
    case AR_ERROR_ILLEGAL_STATE:
      return "AR_ERROR_ILLEGAL_STATE";
    case AR_ERROR_FATAL:
      return "AR_ERROR_FATAL";
    // A value without a case above still gets a string, so the result is never null. The strings
    // are literals and must not be freed.
    default:
      return "AR_STATUS_UNKNOWN";
  }
}

ArStatus ArFrame_acquireDepthImage(const ArSession* session, const ArFrame* frame,
                                   ArImage** out_image) {
  using namespace kelvaron::vimbra;
  return Acquire(session, frame, out_image, [](const VimbraFrame& f, ArImage*& out) -> ArStatus {
    // The status is tested before the image is fetched, because the lines below dereference the
    // pointer without a check of their own.
    if (f.DepthStatus() != AR_SUCCESS) return f.DepthStatus();
    auto depth = f.Depth();
    out = NewImage(AR_IMAGE_FORMAT_DEPTH16, depth->width, depth->height, depth->timestampNs,
                   PlanesOf(*depth), depth);
    return AR_SUCCESS;
  });
}

ArStatus ArFrame_acquireRawDepthImage(const ArSession* session, const ArFrame* frame,
                                      ArImage** out_image) {
  using namespace kelvaron::vimbra;
  return Acquire(session, frame, out_image, [](const VimbraFrame& f, ArImage*& out) -> ArStatus {
    if (f.RawDepthStatus() != AR_SUCCESS) return f.RawDepthStatus();
    auto raw = f.Raw();
    // The owner is the whole raw result and not just its depth part, since the depth is a member
    // of it and lives as long as it does.
    out = NewImage(AR_IMAGE_FORMAT_DEPTH16, raw->depth.width, raw->depth.height,
                   raw->depth.timestampNs, PlanesOf(raw->depth), raw);
    return AR_SUCCESS;
  });
}

ArStatus ArFrame_acquireRawDepthConfidenceImage(const ArSession* session, const ArFrame* frame,
                                                ArImage** out_image) {
  using namespace kelvaron::vimbra;
  return Acquire(session, frame, out_image, [](const VimbraFrame& f, ArImage*& out) -> ArStatus {
    // Confidence has no status of its own: it comes from the same Raw() object as the raw depth,
    // so both are available or missing together.
    if (f.RawDepthStatus() != AR_SUCCESS) return f.RawDepthStatus();
    auto raw = f.Raw();
    const ConfidenceImage8& c = raw->confidence;
    out = NewImage(AR_IMAGE_FORMAT_Y8, c.width, c.height, c.timestampNs, PlanesOf(c), raw);
    return AR_SUCCESS;
  });
}

ArStatus ArFrame_acquireCameraImage(const ArSession* session, const ArFrame* frame,
                                    ArImage** out_image) {
  using namespace kelvaron::vimbra;
  return Acquire(session, frame, out_image, [](const VimbraFrame& f, ArImage*& out) -> ArStatus {
    if (f.CameraStatus() != AR_SUCCESS) return f.CameraStatus();
    auto images = f.Camera();
    const YuvImage& yuv = images->yuv;
    // The planes come from `yuv`, but the owner is `images`, the object that contains it.
    out = NewImage(AR_IMAGE_FORMAT_YUV_420_888, yuv.width, yuv.height, yuv.timestampNs,
                   PlanesOf(yuv), images);
    return AR_SUCCESS;
  });
}

void ArFrame_getDepthRegionConfidence_private(const ArSession* session, const ArFrame* frame,
                                              int32_t rect_x, int32_t rect_y, int32_t rect_width,
                                              int32_t rect_height, float* out_region_confidence) {
  if (!out_region_confidence) return;
  // Handles that are not bound give -1.
  const VimbraFrame* f = kelvaron::vimbra::BoundFrame(session, frame);
  *out_region_confidence = f ? f->RegionConfidence(rect_x, rect_y, rect_width, rect_height) : -1.0f;
}

void ArFrame_getTimestamp(const ArSession* session, const ArFrame* frame,
                          int64_t* out_timestamp_ns) {
  if (!out_timestamp_ns) return;
  const VimbraFrame* f = kelvaron::vimbra::BoundFrame(session, frame);
  *out_timestamp_ns = f ? f->TimestampNs() : 0;
}

void ArFrame_getCameraPoseMatrix(const ArSession* session, const ArFrame* frame,
                                 float* out_matrix_4x4) {
  if (!out_matrix_4x4) return;
  const VimbraFrame* f = kelvaron::vimbra::BoundFrame(session, frame);
  // Without a bound frame the caller gets sixteen zeros, not an identity matrix that could pass
  // for a pose at the origin.
  const kelvaron::Mat4 m = f ? f->CameraPose().ToMatrix() : kelvaron::Mat4(0.0f);
  // Written column by column, as GLM stores it: m[3][0], the x of the translation, lands at index
  // 12.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out_matrix_4x4[c * 4 + r] = m[c][r];
}

void ArImage_getWidth(const ArSession*, const ArImage* image, int32_t* out_width) {
  if (out_width) *out_width = kelvaron::vimbra::IsLive(image) ? image->width : 0;
}

void ArImage_getHeight(const ArSession*, const ArImage* image, int32_t* out_height) {
  if (out_height) *out_height = kelvaron::vimbra::IsLive(image) ? image->height : 0;
}

void ArImage_getFormat(const ArSession*, const ArImage* image, ArImageFormat* out_format) {
  if (out_format)
    *out_format = kelvaron::vimbra::IsLive(image) ? image->format : AR_IMAGE_FORMAT_INVALID;
}

void ArImage_getNumberOfPlanes(const ArSession*, const ArImage* image, int32_t* out_num_planes) {
  if (out_num_planes)
    *out_num_planes = kelvaron::vimbra::IsLive(image) ? int32_t(image->planes.size()) : 0;
}

void ArImage_getTimestamp(const ArSession*, const ArImage* image, int64_t* out_timestamp) {
  if (out_timestamp) *out_timestamp = kelvaron::vimbra::IsLive(image) ? image->timestampNs : 0;
}

// Either output may be null and is then skipped. A bad handle or index gives null and length 0.
// The data belongs to the image, so the pointer must not be used after ArImage_release.
void ArImage_getPlaneData(const ArSession*, const ArImage* image, int32_t plane_index,
                          const uint8_t** out_data, int32_t* out_data_length) {
  const kelvaron::ArImagePlane* plane = kelvaron::vimbra::PlaneOf(image, plane_index);
  if (out_data) *out_data = plane ? plane->Data : nullptr;
  if (out_data_length) *out_data_length = plane ? plane->DataLength : 0;
}

void ArImage_getPlanePixelStride(const ArSession*, const ArImage* image, int32_t plane_index,
                                 int32_t* out_pixel_stride) {
  const kelvaron::ArImagePlane* plane = kelvaron::vimbra::PlaneOf(image, plane_index);
  if (out_pixel_stride) *out_pixel_stride = plane ? plane->PixelStride : 0;
}

void ArImage_getPlaneRowStride(const ArSession*, const ArImage* image, int32_t plane_index,
                               int32_t* out_row_stride) {
  const kelvaron::ArImagePlane* plane = kelvaron::vimbra::PlaneOf(image, plane_index);
  if (out_row_stride) *out_row_stride = plane ? plane->RowStride : 0;
}

void ArImage_release(ArImage* image) {
  if (!image) return;
  auto& live = kelvaron::vimbra::Live();
  {
    std::lock_guard<std::mutex> lock(live.mutex);
    // The erase decides who deletes. A second release of the same handle finds nothing to erase
    // and returns, so the image is deleted once.
    if (live.handles.erase(image) == 0) return;
  }
  // Done after the lock is dropped, so freeing the pixels, if this was their last owner, does not
  // hold up other threads.
  delete image;
}

}  // extern "C"
