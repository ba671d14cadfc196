#pragma once
// The OpenGL 4.5 core context the renderer draws with: headless through EGL (no display needed;
// Mesa's software rasteriser serves on machines without a GPU), or a window through GLFW. Both
// render off-screen the same way; the window only shows the final image.
#include <memory>
#include <string>

#include "core/result.hpp"

struct GLFWwindow;

namespace kelvaron {

class GlContext {
 public:
  struct Options {
    bool headless = true;
    int width = 540;  // window size in pixels (ignored headless)
    int height = 1170;
    std::string title = "Kelvaron";
    bool vsync = true;
  };

  // Fails with a message that says what to install or to try --headless.
  static Result<std::unique_ptr<GlContext>> Create(const Options& options);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void MakeCurrent();
  bool IsHeadless() const { return window_ == nullptr; }
  GLFWwindow* Window() const { return window_; }
  // The window's drawable size in pixels (0 x 0 headless).
  void FramebufferSize(int& width, int& height) const;
  // Shows the colour of `framebuffer` (width x height) in the window, letterboxed to keep its
  // aspect, and swaps buffers. Does nothing headless.
  void Present(unsigned framebuffer, int width, int height);
  bool WindowShouldClose() const;

  // "renderer / version" of the driver, for logs and reports.
  const std::string& Description() const { return description_; }

 private:
  GlContext() = default;
  Result<void> CreateHeadless();
  Result<void> CreateWindow(const Options& options);
  Result<void> CheckVersion();

  GLFWwindow* window_ = nullptr;
  void* eglDisplay_ = nullptr;
  void* eglContext_ = nullptr;
  void* eglSurface_ = nullptr;
  std::string description_;
};

}  // namespace kelvaron
