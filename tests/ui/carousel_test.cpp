#include <gtest/gtest.h>

#include "app_shell_fixture.hpp"
#include "backends/physics/bullet_physics_world.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "ui/carousel_label_orientation.hpp"
#include "ui/carousel_movement.hpp"
#include "ui/loading_spinner.hpp"
#include "ui/rotate_canvas.hpp"
#include "ui/rotate_carousel_button.hpp"
#include "ui/scene_button.hpp"

namespace kelvaron::testing {
namespace {

// Seven items on a ring of 2 m around the ring camera, at pivot angles 0, -4.5, ... -27 degrees.
class CarouselTest : public AppShellFixture {
 protected:
  static constexpr int kItems = 7;

  CarouselTest() {
    SceneObject* cameraObject = Create("GUICamera");
    camera = cameraObject->AddComponent<Camera>();
    ring = Create("Ring");
    for (int i = 0; i < kItems; ++i) {
      SceneObject* pivot = Create("Pivot" + std::to_string(i));
      pivot->GetTransform().SetParent(&ring->GetTransform(), false);
      pivot->GetTransform().SetLocalEulerAngles({0, -4.5f * i, 0});
      SceneObject* item = Create("quad");
      item->GetTransform().SetParent(&pivot->GetTransform(), false);
      item->GetTransform().SetLocalPosition({0, 0, 2});
      item->AddComponent<BoxCollider>()->Size = {0.1f, 0.1f, 0.02f};
      auto* button = item->AddComponent<SceneButton>();
      button->SceneName = "Demo" + std::to_string(i);
      button->SceneLabel = "Label" + std::to_string(i);
      items.push_back(item);
    }
    label = Create("Caption")->AddComponent<Text>();
    spinner = Build("Spinner", [](SceneObject& o) {
                o.AddComponent<CanvasGroup>();
                o.AddComponent<LoadingSpinner>();
              })->GetComponent<LoadingSpinner>();
  }
  CarouselMovement* AddCarousel() {
    auto* c = ring->AddComponent<CarouselMovement>();
    c->GUICamera = camera;
    c->ButtonLabel = label;
    return c;
  }
  // Where an item is seen on the screen, as the ring stands now.
  Vec2 OnScreen(int item) const {
    Vec3 p = camera->WorldToScreenPoint(items[item]->GetTransform().Position());
    return {p.x, 1100};  // any height in the top fifth touches the ring
  }
  std::string TouchAt(int frame, const char* phase, Vec2 p) const {
    return "{ \"frame\": " + std::to_string(frame) + ", \"touch\": { \"phase\": \"" + phase +
           "\", \"position\": [" + std::to_string(p.x) + ", " + std::to_string(p.y) + "] } }";
  }

  BulletPhysicsWorld physics{engine};
  Camera* camera = nullptr;
  SceneObject* ring = nullptr;
  std::vector<SceneObject*> items;
  Text* label = nullptr;
  LoadingSpinner* spinner = nullptr;
};

TEST_F(CarouselTest, TheRingStartsOnTheItemWithTheLargestPivotAngle) {
  auto* c = AddCarousel();
  Frames(1);
  EXPECT_EQ(c->NegativeHalfNumberOfItems(), 0);
  EXPECT_EQ(c->PositiveHalfNumberOfItems(), 6);
  EXPECT_NEAR(c->Rotation(), 0, 1e-4f);
  EXPECT_EQ(c->CenterButton(), items[0]);
  EXPECT_EQ(label->Content, "Label0");
  EXPECT_EQ(bridge.HapticTicks(), 1);
  Frames(20);
  // The centred item eases towards 1.12, the others stay at 1.
  EXPECT_NEAR(items[0]->GetTransform().LocalScale().x, 1.12f, 0.01f);
  EXPECT_FLOAT_EQ(items[1]->GetTransform().LocalScale().x, 1.0f);
}

TEST_F(CarouselTest, SnappingRoundsHalvesToTheEvenIndex) {
  const std::pair<float, int> cases[] = {{10, 2},   {11.25f, 2}, {15.75f, 4}, {-11.25f, -2},
                                         {2.2f, 0}, {370, 2},    {190, -38},  {-190, -42}};
  for (auto [degrees, index] : cases)
    EXPECT_EQ(CarouselMovement::SnapIndex(degrees), index) << degrees << " degrees";
  EXPECT_FLOAT_EQ(CarouselMovement::Wrap(-190), -190);  // the sign of the angle is kept
  EXPECT_FLOAT_EQ(CarouselMovement::Wrap(350), -10);
}

TEST_F(CarouselTest, ADragTurnsTheRingAndTheSwipeSnapsToTheNearestItem) {
  auto* c = AddCarousel();
  Script(TouchAt(2, "began", {500, 1100}) + "," + TouchAt(3, "moved", {450, 1100}) + "," +
         TouchAt(4, "moved", {400, 1100}) + "," + TouchAt(5, "moved", {0, 1100}) + "," +
         TouchAt(15, "ended", {0, 1100}));
  Frames(4);
  // 100 pixels to the left is +2 degrees; the frame's easing then takes a tenth back towards the
  // old destination (0).
  EXPECT_NEAR(c->Rotation(), 1.8f, 1e-3f);
  EXPECT_TRUE(c->TouchStarted());
  Frames(10);  // 500 pixels from the start, +10 degrees, eased to 9, held still
  EXPECT_NEAR(c->Rotation(), 9.0f, 1e-3f);
  Frames(1);  // released after 0.24 s without moving: a swipe at 9 degrees, index 2
  EXPECT_FALSE(c->TouchStarted());
  EXPECT_FLOAT_EQ(c->DestinyRotation(), 9.0f);
  Seconds(2);
  EXPECT_NEAR(c->Rotation(), 9.0f, 0.01f);
  EXPECT_EQ(c->CenterButton(), items[2]);
  EXPECT_EQ(label->Content, "Label2");
  EXPECT_GE(bridge.HapticTicks(), 3);  // 0, through the gaps and 1, to 2
}

TEST_F(CarouselTest, AShortTouchIsATapOnTheItemUnderIt) {
  for (float frameTime : {0.045f, 0.05f}) {
    SCOPED_TRACE(frameTime);
    engine.GetTime().SetFixedFrameTime(frameTime);
    auto* c = AddCarousel();
    Frames(1);
    ASSERT_EQ(c->CenterButton(), items[0]);
    long long f = engine.GetTime().FrameCount();
    Vec2 p = OnScreen(3);
    // Held for two frames: 0.09 s is a tap on item 3, 0.1 s a swipe that stays on item 0.
    Script(TouchAt(int(f) + 1, "began", p) + "," + TouchAt(int(f) + 4, "ended", p));
    Frames(4);
    EXPECT_FLOAT_EQ(c->DestinyRotation(), frameTime < 0.05f ? 13.5f : 0.0f);
    engine.Destroy(c);
    Frames(1);
    ring->GetTransform().SetLocalEulerAngles({0, 0, 0});
  }
}

TEST_F(CarouselTest, ARestingRingLoadsItsItemAfterTwoWindows) {
  AddCarousel();
  Seconds(5.9f);
  EXPECT_FALSE(log.Contains("Switching to scene"));
  Seconds(0.3f);
  EXPECT_EQ(log.Count("Switching to scene: Demo0"), 1);
  // Touching and releasing the loaded item shows the spinner until the next window ends.
  int f = static_cast<int>(engine.GetTime().FrameCount());
  Script(TouchAt(f + 1, "began", OnScreen(0)) + "," + TouchAt(f + 2, "ended", OnScreen(0)));
  Frames(2);
  EXPECT_TRUE(spinner->GetObject().ActiveSelf());
  Seconds(2.5f);  // about 8.7 s
  EXPECT_TRUE(spinner->GetObject().ActiveSelf());
  Seconds(1.2f);  // the window ended near 9.1 s and the spinner faded out
  EXPECT_FALSE(spinner->GetObject().ActiveSelf());
  EXPECT_EQ(log.Count("Switching to scene"), 1);
}

TEST_F(CarouselTest, ItemsTurnOnlyWhenThePhoneWasInLandscape) {
  engine.GetInput().SetDeviceOrientation(DeviceOrientation::LandscapeLeft);
  auto* init = Create("Orientation")->AddComponent<DeviceOrientationInit>();
  for (SceneObject* item : items) item->AddComponent<RotateCarouselButton>();
  Frames(1);
  EXPECT_EQ(DeviceOrientationInit::DeviceOrientationInstance, DeviceOrientation::Portrait);
  EXPECT_FLOAT_EQ(items[0]->GetTransform().LocalEulerAngles().z, 0);

  // Enabled rotation, in landscape left: a quarter turn clockwise.
  engine.Destroy(init);
  auto* enabled = Build("Orientation2", [](SceneObject& o) {
    o.AddComponent<DeviceOrientationInit>()->EnableRotation = true;
  });
  (void)enabled;
  SceneObject* item = Create("quad2");
  item->AddComponent<RotateCarouselButton>();
  Frames(1);
  EXPECT_EQ(DeviceOrientationInit::DeviceOrientationInstance, DeviceOrientation::LandscapeLeft);
  EXPECT_NEAR(item->GetTransform().LocalEulerAngles().z, 270, 1e-3f);

  // Without a shared orientation, an item reads the device itself, once.
  DeviceOrientationInit::DeviceOrientationInstance = DeviceOrientation::Unknown;
  engine.GetInput().SetDeviceOrientation(DeviceOrientation::LandscapeRight);
  SceneObject* late = Create("quad3");
  late->AddComponent<RotateCarouselButton>();
  Frames(1);
  EXPECT_NEAR(late->GetTransform().LocalEulerAngles().z, 90, 1e-3f);
  EXPECT_EQ(DeviceOrientationInit::DeviceOrientationInstance, DeviceOrientation::LandscapeRight);
}

TEST_F(CarouselTest, TheCaptionAndCanvasesFollowTheLandscapeOrientation) {
  DeviceOrientationInit::DeviceOrientationInstance = DeviceOrientation::LandscapeLeft;
  auto* c = AddCarousel();
  SceneObject* portrait = &label->GetObject();
  SceneObject* left = Create("LabelLeft");
  left->AddComponent<Text>();
  left->SetActive(false);
  SceneObject* right = Create("LabelRight");
  right->AddComponent<Text>();
  right->SetActive(false);
  auto* orientation = Create("LabelOrientation")->AddComponent<CarouselLabelOrientation>();
  orientation->SceneLabelPortrait = portrait;
  orientation->SceneLabelLandscapeLeft = left;
  orientation->SceneLabelLandscapeRight = right;
  orientation->CarouselMovement = c;
  SceneObject* hint = Create("Hint");
  hint->AddComponent<RectTransform>();
  hint->AddComponent<Text>();
  hint->AddComponent<RotateCanvas>();
  Frames(1);
  EXPECT_EQ(c->ButtonLabel.Get(), left->GetComponent<Text>());
  EXPECT_FALSE(portrait->ActiveSelf());
  EXPECT_TRUE(left->ActiveSelf());
  EXPECT_FALSE(right->ActiveSelf());
  EXPECT_NEAR(hint->GetTransform().EulerAngles().z, 270, 1e-3f);
}

}  // namespace
}  // namespace kelvaron::testing
