#include "interaction/touch_appear.hpp"

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"

namespace kelvaron {
namespace {
constexpr const char* kClipRadius = "_ClipRadius";

Material* OwnMaterial(const Component& c) {
  Renderer* renderer = c.GetComponent<Renderer>();
  return renderer ? renderer->GetMaterial() : nullptr;
}
}  // namespace

void TouchAppear::Start() {
  if (Material* m = OwnMaterial(*this)) m->SetFloat(kClipRadius, 0.0f);
}

void TouchAppear::Update() {
  Material* m = OwnMaterial(*this);
  if (!m) return;
  const float r = m->GetFloat(kClipRadius);
  if (r >= 1.0f) {
    // Nothing changes any more; a painting of a thousand drops need not ask each of them again.
    SetEnabled(false);
    return;
  }
  const float t = AppearSpeed > 0 ? 2.0f * GetEngine().GetTime().DeltaTime() / AppearSpeed : 1.0f;
  m->SetFloat(kClipRadius, math::Lerp(r, 1.0f, t));
}

KELVARON_REGISTER_CLASS(TouchAppear, [](auto& c) { c.Field("AppearSpeed", &TouchAppear::AppearSpeed); })

}  // namespace kelvaron
