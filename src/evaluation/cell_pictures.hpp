#pragma once
// What a cell shows people: the camera's view and where its depth goes wrong, as small images
// (PNG bytes, base64 in the cell's JSON). The error map colours each depth pixel's error against
// the true depth on the Turbo ramp from 0 (dark blue) to 10 cm and more (red); white has no
// depth, grey no true surface.
#include <cstdint>
#include <string>
#include <vector>

#include "core/image.hpp"
#include "core/result.hpp"
#include "evaluation/frame_judge.hpp"

namespace kelvaron::evaluation {

// The frame's camera image scaled down to `width` pixels (RGB); empty when it has none.
Image8 CameraPicture(const vimbra::VimbraFrame& frame, int width = 200);
// The depth error map at the depth image's size (RGB); empty without depth.
Image8 DepthErrorPicture(const JudgedFrame& frame);

// An image scaled to `width` by averaging (aspect kept); the image itself when not wider.
Image8 ScaledToWidth(const Image8& image, int width);

std::string Base64(const std::vector<std::uint8_t>& bytes);
Result<std::vector<std::uint8_t>> FromBase64(const std::string& text);

}  // namespace kelvaron::evaluation
