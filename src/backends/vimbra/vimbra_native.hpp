#pragma once
// What the C library's opaque handles are on the desktop: a session and a frame handle name the
// runtime they belong to; an image handle owns a share of the image it reads.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ar/ar_cpu_image.hpp"
#include "platform/vimbra_sdk_c.h"

namespace kelvaron::vimbra {
class VimbraRuntime;
}

struct ArSession_ {
  kelvaron::vimbra::VimbraRuntime* runtime = nullptr;
};

// Always the runtime's current frame.
struct ArFrame_ {
  kelvaron::vimbra::VimbraRuntime* runtime = nullptr;
};

struct ArImage_ {
  ArImageFormat format = AR_IMAGE_FORMAT_INVALID;
  int32_t width = 0;
  int32_t height = 0;
  int64_t timestampNs = 0;
  std::vector<kelvaron::ArImagePlane> planes;
  std::shared_ptr<const void> owner;  // keeps the pixels alive until release
};

namespace kelvaron::vimbra {

// Image handles acquired through the C library and not yet released (all sessions).
int LiveNativeImageCount();

}  // namespace kelvaron::vimbra
