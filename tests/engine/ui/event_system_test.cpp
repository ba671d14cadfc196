/*
 * Feeds touches straight into an EventSystem and checks which control receives them and how it
 * reacts. The fixture puts a button in the middle of a 1000 by 2000 screen and counts its clicks,
 * and the tests compare that count after each tap. Press and release arrive in separate
 * ProcessTouches calls, so the event system has to remember the press between them. Further tests
 * drag a slider, flip a toggle and load a scene whose controls are bound to component methods by
 * data.
 */
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/toggle.hpp"
#include "ui_fixture.hpp"

namespace kelvaron::testing {
namespace {

// The finger defaults to 0, so the press and release made by Tap belong to the same touch.
Touch At(Vec2 p, TouchPhase phase, int finger = 0) {
  Touch t;
  t.fingerId = finger;
  t.position = p;
  t.phase = phase;
  return t;
}

class EventSystemTest : public UiFixture {
 protected:
  EventSystemTest() {
    events = Create("EventSystem")->AddComponent<EventSystem>();
    buttonObject = Box("Button", {0, 0}, {200, 100});  // 400..600 x 950..1050
    // The image is what pointers hit, and it also shows the colour of the button's state.
    buttonObject->AddComponent<Image>();
    button = buttonObject->AddComponent<Button>();
    button->OnClickEvent.AddListener([this](const SettingValue&) { ++clicks; });
  }
  void Tap(Vec2 down, Vec2 up) {
    events->ProcessTouches({At(down, TouchPhase::Began)});
    events->ProcessTouches({At(up, TouchPhase::Ended)});
  }

  EventSystem* events = nullptr;
  SceneObject* buttonObject = nullptr;
  Button* button = nullptr;
  // Not reset within a test, so each expected count includes the clicks before it.
  int clicks = 0;
};

TEST_F(EventSystemTest, ATapReleasedOverTheButtonClicksIt) {
  Tap({500, 1000}, {550, 1020});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events->CurrentSelectedObject(), buttonObject);

  Tap({500, 1000}, {800, 1000});  // dragged off before release
  EXPECT_EQ(clicks, 1);

  // A cancelled touch does not click even though it ends over the button, so the place of the
  // release alone does not decide.
  events->ProcessTouches({At({500, 1000}, TouchPhase::Began)});
  events->ProcessTouches({At({500, 1000}, TouchPhase::Canceled)});
  EXPECT_EQ(clicks, 1);

  Tap({100, 100}, {100, 100});  // on nothing: no click, nothing selected
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events->CurrentSelectedObject(), nullptr);
}

TEST_F(EventSystemTest, PointerOverUiFollowsTheTouches) {
  events->ProcessTouches(
      {At({100, 100}, TouchPhase::Began, 0), At({500, 1000}, TouchPhase::Began, 1)});
  // Without an argument any finger counts, and finger 1 is over the button while finger 0 is on
  // empty screen.
  EXPECT_TRUE(events->IsPointerOverObject());
  EXPECT_FALSE(events->IsPointerOverObject(0));
  EXPECT_TRUE(events->IsPointerOverObject(1));
  // An empty list is enough to forget both fingers; no Ended phase has to arrive first.
  events->ProcessTouches({});
  EXPECT_FALSE(events->IsPointerOverObject());
}

TEST_F(EventSystemTest, CoversAndCanvasGroupsDecideWhoGetsThePointer) {
  // The cover spans 300..700 by 800..1200, so it hides the whole button.
  SceneObject* cover = Box("Cover", {0, 0}, {400, 400});  // drawn after the button, on top
  cover->AddComponent<Image>()->Color = Color::Clear();   // invisible still catches pointers
  Tap({500, 1000}, {500, 1000});
  EXPECT_EQ(clicks, 0);

  cover->AddComponent<CanvasGroup>()->BlocksRaycasts = false;
  Tap({500, 1000}, {500, 1000});
  EXPECT_EQ(clicks, 1);

  // The group sits on the canvas, above the button, so its lock reaches the button by inheritance
  // while the button's own flag stays true.
  auto* lock = canvasObject->AddComponent<CanvasGroup>();
  lock->Interactable = false;
  Tap({500, 1000}, {500, 1000});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->IsInteractable());
  button->Refresh();
  // A lock from a group keeps the normal colour; below, the button's own flag turns it to the
  // disabled one.
  EXPECT_EQ(buttonObject->GetComponent<Image>()->ControlColor(), button->NormalColor);

  lock->Interactable = true;
  button->Interactable = false;
  button->Refresh();
  EXPECT_EQ(buttonObject->GetComponent<Image>()->ControlColor(), button->DisabledColor);
  // Pressing from code is refused as well, and the return value says so.
  EXPECT_FALSE(button->Press());
}

TEST_F(EventSystemTest, SliderFollowsTheDragAndMovesItsFill) {
  SceneObject* sliderObject = Box("Slider", {0, 500}, {400, 40});  // x 300..700
  sliderObject->AddComponent<Image>();
  SceneObject* fill = Element("Fill", sliderObject, {0, 0}, {0, 1}, {0, 0}, {0, 0});
  // Keeps the fill from catching pointers, so that presses land on the slider's own image.
  fill->AddComponent<Image>()->RaycastTarget = false;
  auto* slider = sliderObject->AddComponent<Slider>();
  slider->MinValue = 10;
  slider->MaxValue = 20;
  slider->FillRect = fill->GetComponent<RectTransform>();
  std::vector<float> raised;
  slider->OnValueChanged.AddListener(
      [&](const SettingValue& v) { raised.push_back(static_cast<float>(v.AsNumber())); });

  events->ProcessTouches({At({400, 1500}, TouchPhase::Began)});
  events->ProcessTouches({At({600, 1500}, TouchPhase::Moved)});
  events->ProcessTouches({At({900, 1500}, TouchPhase::Moved)});  // past the end: clamped
  events->ProcessTouches({At({900, 1500}, TouchPhase::Ended)});
  // The press and both moves each change the value and raise an event; the release at the same
  // place adds none.
  ASSERT_EQ(raised.size(), 3u);
  // The touch position maps linearly onto the range: (400 - 300) / 400 = 0.25 gives 10 + 0.25 * 10
  // = 12.5, and x = 600 gives 0.75 and 17.5.
  EXPECT_NEAR(raised[0], 12.5f, 1e-4f);
  EXPECT_NEAR(raised[1], 17.5f, 1e-4f);
  EXPECT_EQ(raised[2], 20.0f);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->AnchorMax.x, 1.0f);

  slider->WholeNumbers = true;
  slider->SetValue(13.6f);
  // 13.6 is rounded to 14, and the fill ends at (14 - 10) / (20 - 10) = 0.4.
  EXPECT_EQ(slider->Value, 14.0f);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->AnchorMax.x, 0.4f);
}

TEST_F(EventSystemTest, ToggleFlipsRaisesItsValueAndShowsItsCheckMark) {
  SceneObject* toggleObject = Box("Toggle", {0, -500}, {100, 100});
  toggleObject->AddComponent<Image>();
  SceneObject* mark = Box("Mark", {0, 0}, {50, 50}, toggleObject);
  auto* markImage = mark->AddComponent<Image>();
  auto* toggle = toggleObject->AddComponent<Toggle>();
  toggle->CheckMark = markImage;
  std::vector<bool> raised;
  toggle->OnValueChanged.AddListener([&](const SettingValue& v) { raised.push_back(v.AsBool()); });

  Tap({500, 500}, {500, 500});  // on the check mark, which belongs to the toggle
  Tap({500, 500}, {500, 500});
  // A new toggle starts switched on, so the first tap reports false and the second true.
  EXPECT_EQ(raised, (std::vector<bool>{false, true}));
  toggle->SetIsOn(true);  // no change, no event
  EXPECT_EQ(raised.size(), 2u);
  toggle->SetIsOnWithoutNotify(false);
  // Applies the silent change to the check mark without a frame being run; an alpha of 0 hides it.
  toggle->Refresh();
  EXPECT_EQ(markImage->ControlColor().a, 0.0f);
}

// Controls bound to component methods in scene data.
TEST_F(EventSystemTest, SceneDataBindsControlsToMethods) {
  UseTempAssets();
  // Both bindings name a target that appears later in the data, so references must resolve after
  // the objects exist. The button's binding carries a fixed argument, while the slider's has none
  // and passes on the slider's own value.
  files.Write("scenes/bound.json", R"({ "name": "Bound", "objects": [
    { "name": "UI", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Go", "components": [
          { "type": "RectTransform", "settings": { "SizeDelta": [200, 100] } },
          { "type": "Image" },
          { "type": "Button", "settings": { "OnClick": [
              { "target": { "ref": "check", "component": "Toggle" }, "method": "SetIsOn",
                "argument": false } ] } } ] },
      { "id": "check", "name": "Check", "components": [
          { "type": "RectTransform", "settings": { "AnchoredPosition": [0, 400] } },
          { "type": "Image" },
          { "type": "Toggle", "settings": { "IsOn": true } } ] },
      { "name": "Source", "components": [
          { "type": "Slider", "settings": { "OnValueChanged": [
              { "target": { "ref": "sink", "component": "Slider" }, "method": "SetValue" } ] } } ] },
      { "id": "sink", "name": "Sink", "components": [ { "type": "Slider" } ] } ] } ] })");
  ASSERT_EQ(engine.LoadScene("bound"), "");
  Tap({500, 1000}, {500, 1000});
  EXPECT_FALSE(engine.Find("Check")->GetComponent<Toggle>()->IsOn);
  engine.Find("Source")->GetComponent<Slider>()->SetValue(0.75f);
  EXPECT_FLOAT_EQ(engine.Find("Sink")->GetComponent<Slider>()->Value, 0.75f);
}

}  // namespace
}  // namespace kelvaron::testing
