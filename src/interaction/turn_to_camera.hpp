#pragma once
// A turn about the vertical axis until a transform faces the main camera, spread over the frames
// of `duration` seconds; the avatar and the collision-checked models both turn so. Ends at once
// without a camera, or with the camera straight above.
#include "core/sequence.hpp"

namespace kelvaron {

class Engine;
class Transform;

// The transform must outlive the sequence (its component stops the sequence before it goes).
Sequence TurnToFaceCamera(Engine& engine, Transform& own, float duration);

}  // namespace kelvaron
