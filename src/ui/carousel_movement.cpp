/*
 * Turns the ring and decides which demo to load. Each frame a ray through the middle of the ring
 * camera's picture finds the centred item, then Move applies the touch and eases the ring towards
 * _destinyCarouselRotation, and LoadStep runs only while Move reports rest. Start has to find the
 * SceneButtons already in place, since the list and the index limits are taken once.
 */
#include "ui/carousel_movement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/ui/text.hpp"
#include "platform/app_services.hpp"
#include "platform/ar/ar_session.hpp"
#include "ui/haptic_manager.hpp"
#include "ui/loading_spinner.hpp"
#include "ui/scene_button.hpp"

namespace kelvaron {
namespace {

// The primary pointer is the first touch of the frame.
const Touch* PrimaryTouch(const Input& input) {
  return input.TouchCount() > 0 ? &input.GetTouch(0) : nullptr;
}

// The angle sits on the item's parent, not on the item itself; an item without a parent counts as
// angle 0.
float PivotAngle(const SceneObject& item) {
  const Transform* pivot = item.GetTransform().Parent();
  return CarouselMovement::Wrap(pivot ? pivot->LocalEulerAngles().y : 0.0f);
}

}  // namespace

// 350 becomes -10 and 190 becomes -170, but -200 stays -200, because only values above 180 are
// shifted.
float CarouselMovement::Wrap(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  return r > 180.0f ? r - 360.0f : r;
}

int CarouselMovement::SnapIndex(float degrees) {
  return math::RoundToInt(Wrap(degrees) / kItemAngleStep);
}

float CarouselMovement::Rotation() const {
  return Wrap(GetTransform().LocalEulerAngles().y);
}

void CarouselMovement::SetRotation(float degrees) {
  Vec3 e = GetTransform().LocalEulerAngles();
  GetTransform().SetLocalEulerAngles(Vec3(e.x, degrees, e.z));
}

Vec2 CarouselMovement::TextureSize() const {
  // The ring camera's target texture; the screen when it renders to the screen.
  Camera* camera = GUICamera.Get();
  if (!camera) return GetEngine().GetInput().ScreenSize();
  return Vec2(static_cast<float>(camera->PixelWidth()), static_cast<float>(camera->PixelHeight()));
}

SceneObject* CarouselMovement::HitAt(Vec2 pixel) const {
  Camera* camera = GUICamera.Get();
  if (!camera) return nullptr;
  RaycastHit hit;
  if (!Physics::Raycast(camera->ScreenPointToRay(pixel), hit, Physics::kInfinity)) return nullptr;
  Collider* collider = hit.GetCollider();
  return collider ? &collider->GetObject() : nullptr;
}

// With no buttons the index limits keep their defaults and the ring stays where it is.
void CarouselMovement::Start() {
  _buttons.clear();
  for (SceneButton* b : GetObject().GetComponentsInChildren<SceneButton>()) _buttons.push_back(b);
  if (_buttons.empty()) return;
  float cmin = std::numeric_limits<float>::infinity();
  float cmax = -std::numeric_limits<float>::infinity();
  for (auto& b : _buttons) {
    // The sign flips because the ring must turn by +9 to bring a pivot at -9 to the front.
    float c = -PivotAngle(b->GetObject());
    cmin = std::min(cmin, c);
    cmax = std::max(cmax, c);
  }
  // Pivots at 0, -4.5 and -9 give angles 0 to 9, hence indices 0 to 2.
  _negativeHalfNumberOfItens = static_cast<int>(cmin / _carouseltemAngleStep);
  _positiveHalfNumberOfItens = static_cast<int>(cmax / _carouseltemAngleStep);
  SetRotation(cmin);
  _destinyCarouselRotation = cmin;
}

void CarouselMovement::Update() {
  ScaleAndCaption();
  if (Move()) LoadStep();
  if (auto* app = GetEngine().Service<IAppServices>()) {
    auto* session = GetEngine().Service<IArSession>();
    // A missing session counts as not tracking, so the system's own sleep setting applies.
    bool tracking = session && IsTracking(session->Status());
    app->SetSleepTimeout(tracking ? SleepTimeout::NeverSleep : SleepTimeout::SystemSetting);
  }
}

void CarouselMovement::ScaleAndCaption() {
  Vec2 size = TextureSize();
  Vec2 centre(static_cast<float>(static_cast<int>(size.x) / 2),
              static_cast<float>(static_cast<int>(size.y) / 2));
  SceneObject* candidate = HitAt(centre);
  // Compared by object, so the haptic pulse comes once per change, including a change to no item.
  // The caption is rewritten only for a button with a label; otherwise the last one stays.
  if (candidate != _centerButton.Get()) {
    _centerButton = candidate;
    HapticManager::HapticFeedback();
    if (SceneButton* b = candidate ? candidate->GetComponent<SceneButton>() : nullptr;
        b && !b->SceneLabel.empty())
      if (Text* label = ButtonLabel.Get()) label->SetText(b->SceneLabel);
  }
  for (auto& ref : _buttons) {
    SceneButton* b = ref.Get();
    if (!b) continue;
    Transform& t = b->GetTransform();
    float s = t.LocalScale().x;
    // Growing closes a quarter of the gap per frame (1, 1.03, 1.0525), shrinking a tenth.
    if (&b->GetObject() == _centerButton.Get())
      s += (1.12f - s) * 0.25f;
    else
      s += (1.0f - s) * 0.1f;
    t.SetLocalScale(Vec3(s));
  }
}

bool CarouselMovement::Move() {
  Input& input = GetEngine().GetInput();
  const float dt = GetEngine().GetTime().DeltaTime();
  const float width = static_cast<float>(input.ScreenWidth());
  const Touch* touch = PrimaryTouch(input);
  const bool down = touch && touch->phase == TouchPhase::Began;
  const bool up =
      touch && (touch->phase == TouchPhase::Ended || touch->phase == TouchPhase::Canceled);
  const bool held = touch && !down && !up;

  // Only a touch that begins in the top fifth sets _touchStarted, and the later branches need it,
  // so drags begun elsewhere are ignored.
  if (down && touch->position.y > 0.8f * static_cast<float>(input.ScreenHeight())) {
    _startCursorPosition = _lastCursorPosition = touch->position.x;
    _startCarouselRotation = Rotation();
    _clickHoldTimer = 0;
    _touchStarted = true;
    if (LoadingSpinner* spinner = LoadingSpinner::Instance.Get()) spinner->Show();
  } else if (held && _touchStarted) {
    float x = touch->position.x;
    // In screen widths per second, positive when the finger moves left; a zero frame time gives 0
    // instead of a division by zero.
    _carouselVelocity = dt > 0 ? (_lastCursorPosition - x) / width / dt : 0.0f;
    _lastCursorPosition = x;
    // The width cancels out, leaving 0.02 degrees per pixel: 225 pixels to the left turn the ring
    // by 4.5 degrees, one item.
    SetRotation(_startCarouselRotation + (_startCursorPosition - x) / width * (width * 0.02f));
    _clickHoldTimer += dt;
  } else if (up && _touchStarted) {
    int k;
    // A touch held for less than a tenth of a second is a tap. Its screen x is scaled to the ring
    // camera's picture, and y is taken at mid-height because the touch itself was near the top.
    if (_clickHoldTimer < 0.1f) {
      Vec2 size = TextureSize();
      k = TappedIndex({_lastCursorPosition / width * size.x, size.y / 2});
    } else {
      // The drag speed is added to the angle as it is, unscaled.
      k = SnapIndex(Rotation() + _carouselVelocity);
    }
    // A drag can pass either end of the ring; the clamp brings it back to the first or last item.
    k = std::clamp(k, _negativeHalfNumberOfItens, _positiveHalfNumberOfItens);
    _touchStarted = false;
    _destinyCarouselRotation = static_cast<float>(k) * _carouseltemAngleStep;
  }

  float r = Wrap(Rotation());
  // A gap of 4.5 degrees shrinks by 0.45 in the first frame; rest is reported once the positive
  // gap is under about 0.1. The pull also acts during a drag.
  float next = r + (_destinyCarouselRotation - r) * 0.1f;
  SetRotation(next);
  // Signed on purpose: turning towards smaller angles also counts as resting.
  return next - r < 0.01f;
}

// A tap that misses a "quad" object snaps to the ring's current angle instead.
int CarouselMovement::TappedIndex(Vec2 pixel) const {
  float c = Wrap(Rotation());
  if (SceneObject* hit = HitAt(pixel); hit && hit->Name() == "quad") c = -PivotAngle(*hit);
  return SnapIndex(c);
}

void CarouselMovement::LoadStep() {
  _sceneLoadTimer += GetEngine().GetTime().DeltaTime();
  // The timer keeps its value while the ring moves, as LoadStep is not called then.
  if (!(_sceneLoadTimer > SecondsBeforeSwitching)) return;
  _sceneLoadTimer = 0;
  SceneObject* centre = _centerButton.Get();
  // The first full window only records the centred item; the next one presses it if it is still
  // there. _triggeredCenterButton keeps a resting ring from pressing the same item again.
  if (_delayedCenterButton.Get() == centre && _triggeredCenterButton.Get() != centre) {
    if (SceneButton* b = centre ? centre->GetComponent<SceneButton>() : nullptr) b->Press();
    _triggeredCenterButton = centre;
  } else if (GetEngine().GetInput().TouchCount() == 0 && _triggeredCenterButton.Get() == centre) {
    // The user touched the ring but stayed on the current demo.
    if (LoadingSpinner* spinner = LoadingSpinner::Instance.Get()) spinner->Hide();
  }
  _delayedCenterButton = centre;
}

KELVARON_REGISTER_CLASS(CarouselMovement, [](auto& c) {
  c.Field("GUICamera", &CarouselMovement::GUICamera);
  c.Field("ButtonLabel", &CarouselMovement::ButtonLabel);
  c.Field("SecondsBeforeSwitching", &CarouselMovement::SecondsBeforeSwitching);
})

}  // namespace kelvaron
