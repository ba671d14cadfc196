#pragma once
// The OpenGL 4.5 core context the renderer draws with: headless through EGL (no display needed;
// Mesa's software rasteriser serves on machines without a GPU), or a window through GLFW. Both
// render off-screen the same way; the window only shows the final image.
#include <memory>
#include <string>

#include "core/result.hpp"

struct GLFWwindow;

namespace kelvaron {

class GlContext;

// The context that GL objects were made in. Engine objects can outlive the renderer (assets stay
// cached in the engine), so their GPU objects are deleted only while that context lives, and with
// it current.
struct GlOwner {
  std::weak_ptr<void> alive;
  GlContext* context = nullptr;
  // Runs `deleter` with the owner's context current (restoring the current one after); does
  // nothing when the context is gone, since its objects went with it.
  template <typename Fn>
  void Release(Fn deleter) const;
  // Whether these objects can be used now: their context lives and is the current one. (An engine
  // object drawn by another context gets new GPU objects there.)
  bool IsCurrent() const;
};

class GlContext {
 public:
  struct Options {
    bool headless = true;
    int width = 540;  // window size in pixels (ignored headless)
    int height = 1170;
    std::string title = "Kelvaron";
    bool vsync = true;
    // Headless on an EGL display of its own (a device's, when the driver offers one), not the
    // one other contexts share: the software rasteriser runs each display's drawing on threads
    // of its own, so that this context's drawing need not wait for theirs.
    bool ownDisplay = false;
  };

  // Fails with a message that says what to install or to try --headless.
  static Result<std::unique_ptr<GlContext>> Create(const Options& options);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void MakeCurrent();
  // The context last made current on this thread (null when none or destroyed).
  static GlContext* Current();
  // An owner token for objects created now, in the current context.
  static GlOwner CurrentOwner();
  bool IsHeadless() const { return _window == nullptr; }
  GLFWwindow* Window() const { return _window; }
  // The window's drawable size in pixels (0 x 0 headless).
  void FramebufferSize(int& width, int& height) const;
  // Shows the colour of `framebuffer` (width x height) in the window, letterboxed to keep its
  // aspect, and swaps buffers. Does nothing headless.
  void Present(unsigned framebuffer, int width, int height);
  bool WindowShouldClose() const;
  // Handles the window system's events (input callbacks run from here). Does nothing headless.
  void PollEvents();

  // "renderer / version" of the driver, for logs and reports.
  const std::string& Description() const { return _description; }

 private:
  GlContext() = default;
  Result<void> CreateHeadless(bool ownDisplay);
  Result<void> CreateWindow(const Options& options);
  Result<void> CheckVersion();

  GLFWwindow* _window = nullptr;
  void* _eglDisplay = nullptr;
  void* _eglContext = nullptr;
  void* _eglSurface = nullptr;
  std::string _description;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

template <typename Fn>
void GlOwner::Release(Fn deleter) const {
  if (alive.expired() || !context) return;
  GlContext* previous = GlContext::Current();
  if (previous != context) context->MakeCurrent();
  deleter();
  if (previous && previous != context) previous->MakeCurrent();
}

}  // namespace kelvaron
