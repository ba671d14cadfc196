/*
 * Turns the first accepted touch on a detected surface into a placed avatar scene, and serves the
 * demo's buttons. Update runs the touch through a series of tests in HandleTouch; one that passes
 * them all reaches PlaceAvatarScene, and later touches are only reported through TouchDetected.
 * The placed objects start under one container, with the anchor and manipulator deciding where
 * they end up, while thrown cubes are tracked in a list of their own. OnDestroy therefore clears
 * the two separately.
 */
#include "interaction/avatar_scene_controller.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/spawn_container.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_system.hpp"
#include "interaction/avatar_controller.hpp"
#include "platform/app_services.hpp"
#include "platform/ar/ar_anchor_object.hpp"
#include "platform/ar/ar_session.hpp"
#include "platform/ar/object_manipulation.hpp"
#include "shared/background_to_depth_map_effect_controller.hpp"
#include "shared/toggle_occlusions.hpp"

namespace kelvaron {

void AvatarSceneController::Start() {
  // A camera set beforehand wins; the main camera is only the fallback.
  if (!FirstPersonCamera) FirstPersonCamera = Camera::Main(GetEngine());
  // This flips the canvas from the state the scene gave it, and the call at the end of
  // PlaceAvatarScene flips it back. The two calls belong together: dropping one would leave the
  // interface in the wrong state after placement.
  ToggleUI();
  if (EnableAvatarManipulation)
    if (SceneObject* detector = CollisionDetectorObject.Get()) detector->SetActive(true);
}

void AvatarSceneController::Update() {
  Engine& engine = GetEngine();
  if (engine.GetInput().GetKey("Escape")) DoQuit();
  IArSession* session = engine.Service<IArSession>();
  if (auto* app = engine.Service<IAppServices>()) {
    // A missing session counts as not tracking, so the device may then sleep after the timeout.
    const bool tracking = session && session->Status() == SessionStatus::Tracking;
    app->SetSleepTimeout(tracking ? SleepTimeout::NeverSleep
                                  : SleepAfterSeconds(_notTrackingSleepTimeoutS));
  }
  HandleTouch();
}

void AvatarSceneController::HandleTouch() {
  Engine& engine = GetEngine();
  const Input& input = engine.GetInput();
  if (input.TouchCount() < 1) return;
  const Touch& touch = input.GetTouch(0);
  // Only the frame in which the finger lands counts, so a held or dragged finger acts once.
  if (touch.phase != TouchPhase::Began) return;
  if (EventSystem* events = EventSystem::Current(engine);
      events && events->IsPointerOverObject(touch.fingerId))
    return;
  // With a share of 0.1 and a screen 2000 high, touches with y below 200 are ignored.
  if (touch.position.y < PercentageOfScreenWithoutTouches * static_cast<float>(input.ScreenHeight()))
    return;
  // This comes before the raycast, so once the scene is placed no touch can place a second one.
  if (_avatarPlaced) {
    TouchDetected.Invoke();
    return;
  }
  IArSession* session = engine.Service<IArSession>();
  ArHit hit;
  if (!session ||
      !session->Raycast(touch.position,
                        TrackableHitFlags::PlaneWithinPolygon |
                            TrackableHitFlags::FeaturePointWithSurfaceNormal,
                        hit))
    return;
  // The surface normal is the hit pose's own y axis turned into world space.
  const Vec3 up = math::Rotate(hit.pose.rotation, Vec3(0, 1, 0));
  // The dot product is the camera's signed height over the plane: 1.5 m above a floor gives 1.5,
  // and a negative value means the plane was hit from behind. Hits that are not on a plane skip
  // this test.
  if (hit.Plane() && FirstPersonCamera &&
      glm::dot(FirstPersonCamera->GetTransform().Position() - hit.pose.position, up) < 0.0f) {
    Log::Info("Hit at back of the current DetectedPlane");
    return;
  }
  // Only surfaces that face up carry the avatar: a ceiling is as horizontal as a floor, but the
  // avatar would stand on it upside down.
  const float facing = glm::dot(math::Normalized(up), Vec3(0, 1, 0));
  // 0.95 is the cosine of about 18 degrees, so a surface tilted by 30 degrees (0.87) is refused.
  // The absolute value lets a ceiling (-1) through to the next test, which then logs the proper
  // reason.
  if (std::fabs(facing) < 0.95f) {
    Log::Info("Hit a vertical wall.");
    return;
  }
  if (facing < 0.0f) {
    Log::Info("Hit a surface facing down.");
    return;
  }
  PlaceAvatarScene(hit);
  _avatarPlaced = true;
}

void AvatarSceneController::PlaceAvatarScene(const ArHit& hit) {
  Engine& engine = GetEngine();
  _sceneContainer = CreateSpawnContainer(*this, "");
  Transform& container = _sceneContainer->GetTransform();

  // Stays null without a session or a trackable.
  const IArAnchor* arAnchor = nullptr;
  if (IArSession* session = engine.Service<IArSession>(); session && hit.trackable)
    arAnchor = session->CreateAnchor(*hit.trackable, hit.pose);
  SceneObject* anchor = ArAnchorObject::Create(engine, arAnchor, &container);
  if (!anchor) {
    // No anchor (tracking lost in between): the scene still goes at the hit, just not pinned.
    anchor = engine.CreateObject("Anchor", _sceneContainer->GetScene());
    anchor->GetTransform().SetParent(&container, false);
    anchor->GetTransform().SetPositionAndRotation(hit.pose.position, hit.pose.rotation);
  }

  // Multiplying on the right turns the model about the surface's own up axis, so it stays upright
  // on a slightly tilted surface.
  const Quat turned = hit.pose.rotation * math::AngleAxis(_modelRotation, Vec3(0, 1, 0));
  SceneObject* avatar = AvatarPrefab ? engine.Instantiate(*AvatarPrefab, &container) : nullptr;
  if (!avatar) Log::Error("AvatarSceneController: AvatarPrefab is not set.");
  if (avatar) {
    avatar->GetTransform().SetPositionAndRotation(hit.pose.position, turned);
    Avatar = avatar;
    if (auto* controller = avatar->GetComponent<AvatarController>())
      controller->EnableAvatarManipulation = EnableAvatarManipulation;
  }

  SceneObject* manipulator = EnableAvatarManipulation && CollisionAwareManipulatorPrefab
                                 ? engine.Instantiate(*CollisionAwareManipulatorPrefab, &container)
                                 : nullptr;
  if (manipulator) {
    manipulator->GetTransform().SetPositionAndRotation(hit.pose.position, hit.pose.rotation);
    // The first component that implements the detector interface is used; the cast is needed
    // because the list holds components of every kind.
    auto* collisionAware = manipulator->GetComponentInChildren<CollisionAwareManipulator>();
    if (collisionAware && CollisionDetectorObject)
      for (const auto& c : CollisionDetectorObject->Components())
        if (auto* detector = dynamic_cast<ICollisionDetector*>(c.get())) {
          collisionAware->SetCollisionDetector(detector);
          break;
        }
    // The chain becomes anchor, manipulator, avatar. With manipulation on, AvatarController moves
    // its parent, so this parent has to be the manipulator for the two to walk together.
    if (avatar) avatar->GetTransform().SetParent(&manipulator->GetTransform());
    manipulator->GetTransform().SetParent(&anchor->GetTransform());
    if (auto* selection = manipulator->GetComponentInChildren<SelectionManipulator>())
      selection->Select();
  } else {
    if (avatar) avatar->GetTransform().SetParent(&container);
  }

  // The ground takes the same turned pose as the avatar, so the two line up.
  if (GroundPlane)
    if (SceneObject* ground = engine.Instantiate(*GroundPlane, &anchor->GetTransform())) {
      ground->GetTransform().SetPositionAndRotation(hit.pose.position, turned);
      ground->GetTransform().SetParent(&anchor->GetTransform());
    }
  ToggleUI();
}

void AvatarSceneController::ToggleOcclusion() {
  if (auto* toggle = ToggleOcclusions.Get()) toggle->Toggle();
}

// The flag holds the direction last asked for, so successive calls alternate between the depth
// view and the camera view.
void AvatarSceneController::ToggleDepth() {
  if (auto* effect = DepthEffectController.Get()) {
    if (_isDepthShowing)
      effect->StartTransitionToCamera();
    else
      effect->StartTransitionToDepth();
  }
  _isDepthShowing = !_isDepthShowing;
}

void AvatarSceneController::ThrowProjectile() {
  Camera* camera = FirstPersonCamera.Get();
  if (!camera || !Projectile) return;
  SceneObject* projectiles = FindOrCreateSpawnContainer(*this, "Projectiles");
  SceneObject* cube = GetEngine().Instantiate(*Projectile, &projectiles->GetTransform());
  if (!cube) return;
  Transform& from = camera->GetTransform();
  // Thrown from just beyond the lens rather than from its centre, where the cube would start
  // inside the camera's near surface and fill the first frame.
  const Vec3 extent = cube->GetTransform().LossyScale();
  // Half the space diagonal of a unit cube is about 0.866, so 0.87 times the longest side clears
  // the cube's corners however the camera is turned. A near plane at 0.1 and a side of 0.2 give
  // 0.1 + 0.174 = 0.274 m.
  const float clearance =
      camera->NearClipPlane + 0.87f * std::max({extent.x, extent.y, extent.z});
  cube->GetTransform().SetPositionAndRotation(from.Position() + from.Forward() * clearance,
                                              Quat(1, 0, 0, 0));
  if (auto* body = cube->GetComponent<Rigidbody>())
    body->SetVelocity(from.Forward() * ProjectileThrust);
  // Cubes destroyed elsewhere leave empty references; dropping them at each throw keeps the list
  // from growing without end.
  std::erase_if(_thrown, [](const Ref<SceneObject>& r) { return !r; });
  _thrown.emplace_back(cube);
}

void AvatarSceneController::ResetWholeScene() {
  Engine& engine = GetEngine();
  Scene* active = engine.ActiveScene();
  if (!active) return;
  // A scene without a path is reloaded by its name.
  const std::string which = active->Path().empty() ? active->Name() : active->Path();
  Log::Info("Reloading the scene " + which);
  engine.LoadSceneAsync(which, LoadSceneMode::Single);
}

void AvatarSceneController::ToggleUI() {
  if (SceneObject* ui = InteractionUI.Get())
    if (auto* canvas = ui->GetComponentInChildren<Canvas>(true)) canvas->SetEnabled(!canvas->Enabled());
}

void AvatarSceneController::DoQuit() {
  // The platform service gets the request when there is one; otherwise the engine stops itself.
  if (auto* app = GetEngine().Service<IAppServices>())
    app->Quit();
  else
    GetEngine().Quit();
}

// The cubes hang under the "Projectiles" container rather than the scene's own, so destroying the
// scene container would not take them along.
void AvatarSceneController::OnDestroy() {
  for (auto& cube : _thrown)
    if (SceneObject* c = cube.Get()) GetEngine().Destroy(c);
  _thrown.clear();
  if (SceneObject* container = _sceneContainer.Get()) GetEngine().Destroy(container);
}

KELVARON_REGISTER_CLASS(AvatarSceneController, [](auto& c) {
  c.Field("FirstPersonCamera", &AvatarSceneController::FirstPersonCamera);
  c.Field("AvatarPrefab", &AvatarSceneController::AvatarPrefab);
  c.Field("GroundPlane", &AvatarSceneController::GroundPlane);
  c.Field("Projectile", &AvatarSceneController::Projectile);
  c.Field("ProjectileThrust", &AvatarSceneController::ProjectileThrust);
  c.Field("InteractionUI", &AvatarSceneController::InteractionUI);
  c.Field("PercentageOfScreenWithoutTouches",
          &AvatarSceneController::PercentageOfScreenWithoutTouches);
  c.Field("Avatar", &AvatarSceneController::Avatar);
  c.Field("EnableAvatarManipulation", &AvatarSceneController::EnableAvatarManipulation);
  c.Field("CollisionAwareManipulatorPrefab",
          &AvatarSceneController::CollisionAwareManipulatorPrefab);
  c.Field("CollisionDetectorObject", &AvatarSceneController::CollisionDetectorObject);
  c.Field("TouchDetected", &AvatarSceneController::TouchDetected);
  c.Field("ToggleOcclusions", &AvatarSceneController::ToggleOcclusions);
  c.Field("DepthEffectController", &AvatarSceneController::DepthEffectController);
  c.Method("ToggleOcclusion", &AvatarSceneController::ToggleOcclusion);
  c.Method("ToggleDepth", &AvatarSceneController::ToggleDepth);
  c.Method("ThrowProjectile", &AvatarSceneController::ThrowProjectile);
  c.Method("ResetWholeScene", &AvatarSceneController::ResetWholeScene);
  c.Method("ToggleUI", &AvatarSceneController::ToggleUI);
  c.Method("DoQuit", &AvatarSceneController::DoQuit);
})

}  // namespace kelvaron
