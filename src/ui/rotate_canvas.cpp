/*
 * Sets the Z angle of a text's or image's rect transform from the stored start orientation.
 * DeviceOrientationInit must have run its Start first; before that the value is Unknown, which
 * gives no turn.
 */
#include "ui/rotate_canvas.hpp"

#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "ui/device_orientation_init.hpp"

namespace kelvaron {

void RotateCanvas::Start() {
  _deviceOrientationInit = DeviceOrientationInit::DeviceOrientationInstance;
  const Component* graphic = GetComponent<Text>();
  if (!graphic) graphic = GetComponent<Image>();
  if (graphic) _rectTransform = graphic->GetComponent<RectTransform>();
  if (!_rectTransform) return;
  float z = QuarterTurnDegrees(_deviceOrientationInit);
  if (z == 0) return;
  Transform& t = _rectTransform->GetTransform();
  Vec3 e = t.EulerAngles();
  // Replaces the Z angle and does not add to it: 10 becomes 90 for landscape right.
  t.SetEulerAngles(Vec3(e.x, e.y, z));
}

KELVARON_REGISTER_CLASS(RotateCanvas, [](auto&) {})

}  // namespace kelvaron
