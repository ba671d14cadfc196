/*
 * Drives a LoadingSpinner through simulated frames of 0.02 s and checks its fades, the native
 * indicator and the operation it watches. The fixture first lets the hide on creation run to its
 * end, so a test begins with an inactive object at alpha 0. Tests then call Show, Hide or
 * SetLoadingOperation and advance time, because a fade moves only as frames run.
 */
#include <gtest/gtest.h>

#include "app_shell_fixture.hpp"
#include "ui/loading_spinner.hpp"

namespace kelvaron::testing {
namespace {

class LoadingSpinnerTest : public AppShellFixture {
 protected:
  LoadingSpinnerTest() {
    SceneObject* o = Build("Spinner", [](SceneObject& s) {
      s.AddComponent<CanvasGroup>();
      s.AddComponent<LoadingSpinner>();
    });
    spinner = o->GetComponent<LoadingSpinner>();
    group = o->GetComponent<CanvasGroup>();
    // 0.6 s is 30 frames, longer than the half-second fade.
    Seconds(0.6f);  // created visible, it hides itself
  }
  bool Visible() const { return spinner->GetObject().ActiveSelf(); }

  LoadingSpinner* spinner = nullptr;
  CanvasGroup* group = nullptr;
};

TEST_F(LoadingSpinnerTest, HidesItselfOnCreationWithANativeIndicatorThatDrawsNothing) {
  EXPECT_EQ(LoadingSpinner::Instance.Get(), spinner);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(group->Alpha, 0.0f);
  EXPECT_EQ(app.IndicatorStyle(), ActivityIndicatorStyle::DontShow);
}

TEST_F(LoadingSpinnerTest, FadesInOverHalfASecondAndShowIsIdempotent) {
  spinner->Show();
  EXPECT_TRUE(Visible());
  EXPECT_TRUE(app.IndicatorRunning());
  // 13 frames, or 0.26 / 0.5 = 0.52 of the fade; the tolerance of 0.05 also covers a start one
  // frame late.
  Seconds(0.26f);
  EXPECT_NEAR(group->Alpha, 0.5f, 0.05f);
  Seconds(0.3f);
  EXPECT_EQ(group->Alpha, 1.0f);
  // At full alpha a repeated Show must start no new sequence; the zero count also shows that the
  // first fade has ended.
  spinner->Show();
  EXPECT_EQ(engine.Sequences().RunningCount(spinner), 0u);
}

TEST_F(LoadingSpinnerTest, HideWhenHiddenKeepsTheWatchedOperation) {
  // Nothing completes this operation, so only Hide could make IsLoading false.
  auto pending = std::make_shared<AsyncOperation>();
  spinner->SetLoadingOperation(pending);
  spinner->Hide();
  EXPECT_TRUE(spinner->IsLoading());
  EXPECT_EQ(spinner->CurrentLoadingOperation(), pending);
}

TEST_F(LoadingSpinnerTest, AFinishedLoadStartsTheFadeOutInTheNextFrame) {
  spinner->Show();
  Seconds(0.6f);
  spinner->SetLoadingOperation(engine.UnloadSceneAsync(nullptr));  // done at once
  Frames(1);
  EXPECT_FALSE(spinner->IsLoading());
  EXPECT_FALSE(app.IndicatorRunning());
  // The fade is running but has yet to lower the alpha, hence the extra frame before the next
  // check.
  EXPECT_EQ(engine.Sequences().RunningCount(spinner), 1u);
  Frames(1);
  EXPECT_LT(group->Alpha, 1.0f);
  EXPECT_TRUE(Visible());
  Seconds(0.6f);
  EXPECT_FALSE(Visible());
}

TEST_F(LoadingSpinnerTest, AShowDuringTheFadeOutIsLost) {
  spinner->Show();
  Seconds(0.6f);
  spinner->Hide();
  // Two frames let the fade-out get under way; the Show that follows does not cancel it, and the
  // object still ends inactive.
  Frames(2);
  spinner->Show();
  Seconds(0.6f);
  EXPECT_FALSE(Visible());
}

// Loaded the way demo scenes are, during a frame: a creation hook that destroys its own object
// outside a frame would pull the object away under the engine's feet.
TEST_F(LoadingSpinnerTest, ASecondSpinnerDestroysItself) {
  UseTempAssets();
  files.Write(
      "scenes/second.json",
      R"({ "objects": [ { "name": "Second", "components": [ { "type": "LoadingSpinner" } ] } ] })");
  engine.LoadSceneAsync("second");
  Frames(1);
  // Proves the scene did load; without it, a failed load would also give a count of 0.
  ASSERT_NE(engine.GetSceneByName("second"), nullptr);
  EXPECT_EQ(LiveObjectsNamed("Second"), 0);
  EXPECT_EQ(LoadingSpinner::Instance.Get(), spinner);
}

}  // namespace
}  // namespace kelvaron::testing
