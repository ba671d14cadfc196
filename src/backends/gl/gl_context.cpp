/*
 * Opens an OpenGL 4.5 core context through EGL or GLFW and tracks, per thread, which context is
 * current. GlContext::Create picks the route, records the new context in the thread's pointer and
 * then checks the driver's version; a failure on the way destroys the half-built object, whose
 * destructor releases the handles stored so far. That pointer, together with the _alive token,
 * lets GlOwner tell whether GPU objects still belong to a living, current context. Present scales
 * a finished framebuffer into the window and does nothing for a headless context.
 */
#include "backends/gl/gl_context.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
// GLFW after epoxy, and without its own GL header.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstring>

#include "core/log.hpp"

namespace kelvaron {
namespace {

// Per thread, because EGL and GLFW also keep their current context per thread. It has to follow
// each switch made here, since GlOwner compares against it instead of asking the driver.
thread_local GlContext* currentContext = nullptr;

constexpr const char* kInstallHint =
    "install the Mesa drivers (apt-get install libegl-mesa0 libgl1-mesa-dri)";

// Matches whole names in a space-separated list. Looking for "EGL_KHR_image" in
// "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and rejected, and the
// search resumes after it and accepts the second. A null list counts as empty.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// The first EGL device that initialises, or none.
EGLDisplay FirstDeviceDisplay() {
  EGLDeviceEXT devices[8];
  EGLint count = 0;
  if (eglQueryDevicesEXT(8, devices, &count))
    for (EGLint i = 0; i < count; ++i) {
      EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
      if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    }
  return EGL_NO_DISPLAY;
}

// A display that needs no window system: Mesa's surfaceless platform, else the first EGL device,
// else the default display. `deviceFirst` tries the devices first.
EGLDisplay OpenHeadlessDisplay(std::string& tried, bool deviceFirst) {
  // With no display this asks for the client extensions, which tell what platforms can be opened.
  // Where that query is unsupported it returns null, both extension tests fail and only the
  // default display is left to try.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (deviceFirst && HasExtension(clientExtensions, "EGL_EXT_platform_device")) {
    // `tried` collects the routes in the order they were attempted, so a total failure can report,
    // for example, "surfaceless device default".
    tried += "device ";
    if (EGLDisplay d = FirstDeviceDisplay(); d != EGL_NO_DISPLAY) return d;
  }
  if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    tried += "surfaceless ";
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                            nullptr);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  }
  if (!deviceFirst && HasExtension(clientExtensions, "EGL_EXT_platform_device")) {
    tried += "device ";
    if (EGLDisplay d = FirstDeviceDisplay(); d != EGL_NO_DISPLAY) return d;
  }
  tried += "default";
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  return EGL_NO_DISPLAY;
}

}  // namespace

Result<std::unique_ptr<GlContext>> GlContext::Create(const Options& options) {
  std::unique_ptr<GlContext> context(new GlContext());
  Result<void> made =
      options.headless ? context->CreateHeadless(options.ownDisplay) : context->CreateWindow(options);
  if (!made) return Fail(made.Error());
  // The two creation routes make the context current through EGL or GLFW directly, not through
  // MakeCurrent, so the thread's pointer is set here. If the version check then fails, the
  // destructor clears it again.
  currentContext = context.get();
  if (auto version = context->CheckVersion(); !version) return Fail(version.Error());
  return context;
}

Result<void> GlContext::CreateHeadless(bool ownDisplay) {
  std::string tried;
  EGLDisplay display = OpenHeadlessDisplay(tried, ownDisplay);
  if (display == EGL_NO_DISPLAY)
    return Fail("no EGL display for headless rendering (tried: " + tried + "); " + kInstallHint);
  // Stored before the steps that can still fail, as the context and surface are further down: the
  // destructor frees only what these members hold.
  _eglDisplay = display;
  // The API binding decides what kind of context eglCreateContext makes, so it must come first;
  // EGL's default is OpenGL ES.
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail(std::string("EGL cannot bind OpenGL; ") + kInstallHint);

  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,      EGL_RED_SIZE,    8,
                                     EGL_GREEN_SIZE,      8,               EGL_BLUE_SIZE,
                                     8,                   EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
  const bool haveConfig = eglChooseConfig(display, configAttributes, &config, 1, &count) && count > 0;
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      4,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      5,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  const bool configless = HasExtension(extensions, "EGL_KHR_no_config_context") ||
                          HasExtension(extensions, "EGL_MESA_configless_context");
  // Without a matching config the context is still attempted with none; the extension test
  // afterwards only chooses which error message to give.
  EGLContext context = eglCreateContext(display, haveConfig ? config : EGL_NO_CONFIG_KHR,
                                        EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT && !configless && !haveConfig)
    return Fail(std::string("EGL offers no OpenGL configuration; ") + kInstallHint);
  if (context == EGL_NO_CONTEXT)
    return Fail(std::string("EGL could not create an OpenGL 4.5 core context; ") + kInstallHint);
  _eglContext = context;

  // Surfaceless when the driver allows it, else a tiny pbuffer: every frame renders off-screen.
  EGLSurface surface = EGL_NO_SURFACE;
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") && haveConfig) {
    const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbuffer);
  }
  _eglSurface = surface;
  if (!eglMakeCurrent(display, surface, surface, context))
    return Fail(std::string("EGL could not make the OpenGL context current; ") + kInstallHint);
  return {};
}

Result<void> GlContext::CreateWindow(const Options& options) {
  if (!glfwInit()) {
    const char* why = nullptr;
    glfwGetError(&why);
    return Fail(std::string("cannot open a window (") + (why ? why : "no display") +
                "); run with --headless to render off-screen");
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  _window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (!_window) {
    const char* why = nullptr;
    glfwGetError(&why);
    return Fail(std::string("cannot create an OpenGL 4.5 window (") + (why ? why : "unknown") +
                "); " + kInstallHint + ", or run with --headless");
  }
  glfwMakeContextCurrent(_window);
  // The swap interval applies to the current context, so this has to follow
  // glfwMakeContextCurrent.
  glfwSwapInterval(options.vsync ? 1 : 0);
  return {};
}

// Needs the context to be current, as both epoxy and glGetString query it. Epoxy reports the
// version as ten times the major number plus the minor, so 4.5 gives 45 and 4.6 passes. The
// description is filled in before the test so that the error can name the driver.
Result<void> GlContext::CheckVersion() {
  const int version = epoxy_gl_version();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  _description = std::string(renderer ? renderer : "?") + " / " + (versionText ? versionText : "?");
  if (version < 45)
    return Fail("OpenGL 4.5 is needed, the driver offers " + _description + "; " + kInstallHint);
  return {};
}

GlContext* GlContext::Current() { return currentContext; }

// With no current context the token stays empty; it then counts as expired, so Release does
// nothing and IsCurrent is false.
GlOwner GlContext::CurrentOwner() {
  GlOwner owner;
  owner.context = currentContext;
  if (currentContext) owner.alive = currentContext->_alive;
  return owner;
}

// The address alone would not do: a new context may be allocated where a destroyed one was. The
// expired token tells them apart.
bool GlOwner::IsCurrent() const { return !alive.expired() && context == currentContext; }

GlContext::~GlContext() {
  // Expires the owners' tokens first, so that a GlOwner released from here on does not try to
  // switch to a context that is being torn down.
  _alive.reset();
  if (currentContext == this) currentContext = nullptr;
  if (_window) {
    glfwDestroyWindow(_window);
    glfwTerminate();
  }
  if (_eglDisplay) {
    auto display = static_cast<EGLDisplay>(_eglDisplay);
    // EGL puts off destroying a context or surface that is still current, so this one is unbound
    // first. Another context that is current on the thread is left alone.
    if (eglGetCurrentContext() == _eglContext)
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_eglSurface) eglDestroySurface(display, static_cast<EGLSurface>(_eglSurface));
    if (_eglContext) eglDestroyContext(display, static_cast<EGLContext>(_eglContext));
    // The display stays initialised: it is shared by every context on it, and terminating it
    // would unload the driver while its one-time allocations still point into it.
  }
}

void GlContext::MakeCurrent() {
  currentContext = this;
  if (_window) glfwMakeContextCurrent(_window);
  else
    eglMakeCurrent(static_cast<EGLDisplay>(_eglDisplay), static_cast<EGLSurface>(_eglSurface),
                   static_cast<EGLSurface>(_eglSurface), static_cast<EGLContext>(_eglContext));
}

void GlContext::FramebufferSize(int& width, int& height) const {
  // Zero is also what Present sees for a window with no drawable area, and it then returns before
  // dividing or blitting.
  width = height = 0;
  if (_window) glfwGetFramebufferSize(_window, &width, &height);
}

void GlContext::Present(unsigned framebuffer, int width, int height) {
  if (!_window) return;
  int w = 0, h = 0;
  FramebufferSize(w, h);
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  // Letterbox: the largest rectangle of the image's aspect that fits the window, centred.
  const float scale = std::min(static_cast<float>(w) / width, static_cast<float>(h) / height);
  // A 1080 x 1920 image in a 540 x 1170 window has scales 0.5 and about 0.61; the smaller gives
  // 540 x 960, placed at x 0 and y 105 with black bars above and below.
  const int dw = static_cast<int>(width * scale), dh = static_cast<int>(height * scale);
  const int x0 = (w - dw) / 2, y0 = (h - dh) / 2;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A scissor left on by earlier drawing would clip both the clear and the blit. It stays off
  // afterwards, with framebuffer 0 bound for drawing, so later passes must set their own state.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitNamedFramebuffer(framebuffer, 0, 0, 0, width, height, x0, y0, x0 + dw, y0 + dh,
                         GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glfwSwapBuffers(_window);
}

bool GlContext::WindowShouldClose() const { return _window && glfwWindowShouldClose(_window); }

void GlContext::PollEvents() {
  if (_window) glfwPollEvents();
}

}  // namespace kelvaron
