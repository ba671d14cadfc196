#include <gtest/gtest.h>

#include "core/math_ops.hpp"
#include "engine/ui/ui_layout.hpp"
#include "ui_fixture.hpp"

namespace kelvaron::testing {
namespace {

class LayoutTest : public UiFixture {
 protected:
  std::array<Vec2, 4> Corners(const SceneObject& o) {
    auto e = ui_layout::Compute(o, engine.GetInput().ScreenSize());
    EXPECT_TRUE(e.has_value());
    return e ? e->ScreenCorners() : std::array<Vec2, 4>{};
  }
};

void ExpectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(LayoutTest, AnchorsPivotAndSizePlaceTheRectangle) {
  // Centred 200 x 100 box moved by (10, 20) from the screen centre (500, 1000).
  auto c = Corners(*Box("box", {10, 20}, {200, 100}));
  ExpectNear(c[0], {410, 970});
  ExpectNear(c[2], {610, 1070});

  // Stretched along the bottom fifth with a 10 px inset on every side.
  auto s = Corners(*Element("bar", nullptr, {0, 0}, {1, 0.2f}, {0, 0}, {-20, -20}));
  ExpectNear(s[0], {10, 10});
  ExpectNear(s[2], {990, 390});

  // A child pinned to its parent's top-right corner by anchor and pivot.
  SceneObject* parent = Box("parent", {0, 0}, {200, 100});
  auto k = Corners(*Element("corner", parent, {1, 1}, {1, 1}, {0, 0}, {50, 50}, {1, 1}));
  ExpectNear(k[2], {600, 1050});
  ExpectNear(k[0], {550, 1000});
}

TEST_F(LayoutTest, RotationAndScaleTurnAboutThePivot) {
  SceneObject* box = Box("box", {0, 0}, {200, 100});
  box->GetTransform().SetLocalEulerAngles({0, 0, 90});
  auto c = Corners(*box);
  // A quarter turn anticlockwise: the bottom-left corner (-100, -50) goes to (50, -100).
  ExpectNear(c[0], {550, 900});
  ExpectNear(c[2], {450, 1100});

  box->GetTransform().SetLocalEulerAngles({0, 0, 0});
  box->GetTransform().SetLocalScale({2, 0.5f, 1});
  auto s = Corners(*box);
  ExpectNear(s[0], {300, 975});
  ExpectNear(s[2], {700, 1025});
}

TEST_F(LayoutTest, CanvasScalesWithTheScreenAgainstItsReferenceResolution) {
  canvas->ReferenceResolution = {500, 1000};
  for (float match : {0.0f, 1.0f}) {
    canvas->MatchWidthOrHeight = match;
    auto c = Corners(*Box("box" + std::to_string(match), {0, 0}, {100, 100}));
    EXPECT_NEAR(c[2].x - c[0].x, 200, 1e-3f);  // the screen is twice the reference either way
  }
  // Width doubled, height the same: halfway in log space is a factor of sqrt(2).
  engine.GetInput().SetScreenSize(1000, 1000);
  canvas->MatchWidthOrHeight = 0.5f;
  EXPECT_NEAR(canvas->PixelScale(engine.GetInput().ScreenSize()), std::sqrt(2.0f), 1e-4f);
  // Turned to landscape, the portrait reference scales with the shorter side as it did upright.
  canvas->MatchWidthOrHeight = 0.0f;
  for (Vec2 screen : {Vec2(1000, 2000), Vec2(2000, 1000)})
    EXPECT_NEAR(canvas->PixelScale(screen), 2.0f, 1e-4f) << screen.x;
  EXPECT_NEAR(canvas->PixelScale({600, 1000}), 1.2f, 1e-4f);
}

TEST_F(LayoutTest, PivotScreenPositionCanBeSet) {
  SceneObject* parent = Box("parent", {100, 0}, {200, 100});
  parent->GetTransform().SetLocalScale({2, 2, 1});
  SceneObject* child = Box("child", {0, 0}, {10, 10}, parent);
  Vec2 screen = engine.GetInput().ScreenSize();
  ASSERT_TRUE(ui_layout::SetPivotScreenPosition(*child, {300, 700}, screen));
  auto at = ui_layout::PivotScreenPosition(*child, screen);
  ASSERT_TRUE(at);
  ExpectNear(*at, {300, 700});
  EXPECT_FALSE(ui_layout::PivotScreenPosition(*Create("not ui"), screen));
}

}  // namespace
}  // namespace kelvaron::testing
