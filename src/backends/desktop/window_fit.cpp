/*
 * Computes scaled sizes that keep the screen's aspect: one to open or resize the window with, one
 * to place the picture inside it.
 */
#include "backends/desktop/window_fit.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

namespace kelvaron {
namespace {

// Of the work area, what the window's content may take: its title bar and borders need the rest.
constexpr float kWorkAreaShare = 0.9f;

float FitScale(Vec2 inner, Vec2 outer) {
  if (inner.x <= 0 || inner.y <= 0) return 1.0f;
  return std::min(outer.x / inner.x, outer.y / inner.y);
}

}  // namespace

// The cap of 1 means a small screen is never enlarged. A 1000 x 1800 screen on a 1920 x 1000 work
// area may take 1728 x 900, so the scale is min(1.728, 0.5) and the window 500 x 900.
Vec2i FitWindow(Vec2i screen, Vec2i workArea) {
  const Vec2 s(std::max(1, screen.x), std::max(1, screen.y));
  const float scale = std::min(1.0f, FitScale(s, Vec2(workArea) * kWorkAreaShare));
  return {std::max(1, static_cast<int>(std::floor(s.x * scale))),
          std::max(1, static_cast<int>(std::floor(s.y * scale)))};
}

// Unlike FitWindow this also scales up. A 500 x 1000 screen in a 1000 x 1000 window gives x 250, y
// 0, size 500 x 1000.
Rect ScreenViewport(Vec2i window, Vec2i screen) {
  const Vec2 w(std::max(1, window.x), std::max(1, window.y));
  const Vec2 s(std::max(1, screen.x), std::max(1, screen.y));
  const Vec2 size = s * FitScale(s, w);
  return Rect{(w.x - size.x) * 0.5f, (w.y - size.y) * 0.5f, size.x, size.y};
}

std::optional<Vec2i> PrimaryWorkArea() {
  if (!glfwInit()) return std::nullopt;
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (!monitor) return std::nullopt;
  int x = 0, y = 0, w = 0, h = 0;
  glfwGetMonitorWorkarea(monitor, &x, &y, &w, &h);
  if (w <= 0 || h <= 0) return std::nullopt;
  return Vec2i(w, h);
}

}  // namespace kelvaron
