// The window is the phone's screen scaled to fit the monitor: the screen's aspect, never larger
// than the screen or the work area allows; the mouse meets the screen where the window shows it.
#include <gtest/gtest.h>

#include "backends/desktop/window_fit.hpp"

namespace kelvaron {
namespace {

TEST(WindowFit, KeepsTheScreensAspectInsideTheWorkArea) {
  struct Case {
    Vec2i screen, area, window;
  };
  for (const Case& c : {
           Case{{540, 1170}, {1280, 1024}, {425, 921}},    // a tall phone on a common monitor
           Case{{1170, 540}, {1280, 1024}, {1152, 531}},   // turned: the width is what limits
           Case{{270, 585}, {1280, 1024}, {270, 585}},     // small enough: shown pixel for pixel
           Case{{1080, 2340}, {1920, 1080}, {448, 972}},   // a large phone on a wide monitor
           Case{{540, 1170}, {0, 0}, {1, 1}},              // no room: still a window
       }) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " on " << c.area.x << "x"
                                    << c.area.y);
    const Vec2i w = FitWindow(c.screen, c.area);
    EXPECT_EQ(w.x, c.window.x);
    EXPECT_EQ(w.y, c.window.y);
    EXPECT_LE(w.y, std::max(1, c.area.y));
    if (c.area.x > 0) {
      EXPECT_NEAR(float(w.x) / float(w.y), float(c.screen.x) / float(c.screen.y), 0.01f);
    }
  }
}

TEST(WindowFit, TheScreenShowsCentredInAWindowOfAnotherShape) {
  const Rect wide = ScreenViewport({1000, 500}, {540, 1170});  // bars left and right
  EXPECT_NEAR(wide.height, 500, 1e-3f);
  EXPECT_NEAR(wide.width, 500 * 540.0f / 1170.0f, 1e-3f);
  EXPECT_NEAR(wide.x, (1000 - wide.width) / 2, 1e-3f);
  EXPECT_NEAR(wide.y, 0, 1e-3f);
  const Rect tall = ScreenViewport({400, 1200}, {1170, 540});  // bars above and below
  EXPECT_NEAR(tall.width, 400, 1e-3f);
  EXPECT_NEAR(tall.y, (1200 - tall.height) / 2, 1e-3f);
  const Rect exact = ScreenViewport({425, 921}, {540, 1170});
  EXPECT_NEAR(exact.x, 0, 0.5f);
  EXPECT_NEAR(exact.y, 0, 0.5f);
}

}  // namespace
}  // namespace kelvaron
