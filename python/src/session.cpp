// kelvaron.Session over a SimulatedSession: each step makes the runtime's next frame and hands
// its images out as numpy views (no copies, no loop over pixels in Python), with the ground truth
// of a simulated world when asked for.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arrays.hpp"
#include "backends/gl/gl_sensor_rasterizer.hpp"
#include "backends/vimbra/vimbra_frame.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra_sdk_c/simulated_session.hpp"
#include "bindings.hpp"
#include "errors.hpp"
#include "frame_images.hpp"

namespace kelvaron::python {
namespace {

namespace py = pybind11;
using vimbra::SimulatedSession;
using vimbra::SimulatedSessionSettings;
using vimbra::VimbraFrame;

// What the world truly is at every depth pixel.
struct GroundTruth {
  py::array depth;    // float32 metres along the viewing axis, 0 where nothing is hit
  py::array normals;  // float32 x, y, z in the world, facing the camera; 0 where nothing is hit
  py::array surface;  // int32 index into Session.surfaces, -1 where nothing is hit
};

// What Python sees of one step. Image members start as None and are replaced only if the frame has
// that image, so a timestamp of 0 beside None means there was no image, not a time.
struct Frame {
  std::uint64_t index = 0;
  std::int64_t timestampNs = 0;
  std::string tracking;
  std::string orientation;
  std::array<int, 2> screen{0, 0};
  py::object camera = py::none();
  py::object depth = py::none();
  // This and confidence come from the same raw pair, so they are both set or both None.
  py::object rawDepth = py::none();
  py::object confidence = py::none();
  std::int64_t cameraTimestampNs = 0;
  std::int64_t depthTimestampNs = 0;
  std::int64_t rawDepthTimestampNs = 0;
  py::array pose;
  py::array sensorPose;
  CameraIntrinsics cameraIntrinsics;
  CameraIntrinsics depthIntrinsics;
  py::object truth = py::none();
};

// Stopped leaves the switch and shares the last return with any value outside the enum. Having no
// default case lets compilers warn when a new state is added and not handled.
const char* TrackingName(TrackingState s) {
  switch (s) {
    case TrackingState::Tracking:
      return "tracking";
    case TrackingState::Paused:
      return "paused";
    case TrackingState::Stopped:
      break;
  }
  return "stopped";
}

// Builds Python objects, so the caller must hold the interpreter's lock; the slow work was done
// beforehand in MakeFrameImages. The truth vectors are moved out of images, which is why it is
// taken as an rvalue.
Frame ToFrame(const VimbraFrame& f, FrameImages&& images) {
  Frame out;
  out.index = f.Index();
  out.timestampNs = f.TimestampNs();
  out.tracking = TrackingName(f.CameraTrackingState());
  out.orientation = ToString(f.Orientation());
  out.screen = {f.ScreenSize().x, f.ScreenSize().y};
  out.pose = MatrixArray(f.CameraPose().ToMatrix());
  out.sensorPose = MatrixArray(f.SensorPose().ToMatrix());
  out.cameraIntrinsics = f.TextureIntrinsics();
  out.depthIntrinsics = f.DepthIntrinsics();
  if (images.camera) {
    const vimbra::RgbaImage& rgba = images.camera->rgba;
    // Strides are in bytes. At a width of 640, rows lie 2560 bytes apart, pixels 4 and channels 1,
    // so element [1, 2, 0] is at byte 2568. The last axis has length 3, so the alpha byte is never
    // reached.
    const py::ssize_t w = rgba.width, h = rgba.height;
    // RGB of the RGBA pixels: a view that steps over the alpha bytes.
    out.camera = View<std::uint8_t>(images.camera, rgba.rgba.data(), {h, w, 3}, {w * 4, 4, 1});
    out.cameraTimestampNs = rgba.timestampNs;
  }
  // The owner is typed as void so that either a lone depth image or a whole raw pair can stand
  // behind the view. A row of 160 pixels spans 320 bytes.
  const auto depthView = [](std::shared_ptr<const void> owner, const vimbra::DepthImage16& d) {
    const py::ssize_t w = d.width, h = d.height;
    return View<std::uint16_t>(std::move(owner), d.millimetres.data(), {h, w},
                               {w * py::ssize_t(sizeof(std::uint16_t)), sizeof(std::uint16_t)});
  };
  if (images.depth) {
    out.depth = depthView(images.depth, *images.depth);
    out.depthTimestampNs = images.depth->timestampNs;
  }
  if (images.raw) {
    // The owner is the pair rather than its depth member, because the pixels live inside the pair
    // and the confidence view below shares it.
    out.rawDepth = depthView(images.raw, images.raw->depth);
    const vimbra::ConfidenceImage8& c = images.raw->confidence;
    out.confidence = View<std::uint8_t>(images.raw, c.values.data(), {c.height, c.width},
                                        {c.width, 1});
    out.rawDepthTimestampNs = images.raw->depth.timestampNs;
  }
  // An empty vector is how MakeFrameImages says that no truth was asked for; truth then stays
  // None.
  if (!images.trueDepth.empty()) {
    // The shape comes from the depth intrinsics, the same numbers that sized the normals and
    // surfaces, and not from the depth image, which may be null.
    const py::ssize_t w = out.depthIntrinsics.ImageDimensions.x;
    const py::ssize_t h = out.depthIntrinsics.ImageDimensions.y;
    // The vectors are handed over by move, so no pixels are copied here. The normals were stored
    // as x, y, z per pixel, hence their third axis of 3.
    out.truth = py::cast(GroundTruth{Owned(std::move(images.trueDepth), {h, w}),
                                     Owned(std::move(images.trueNormals), {h, w, 3}),
                                     Owned(std::move(images.trueSurface), {h, w})});
  }
  return out;
}

// The starting value is only there to give the parser something to write to; a text it does not
// accept raises ValueError instead of falling back to portrait.
ScreenOrientation ParseOrientation(const std::string& text) {
  ScreenOrientation o = ScreenOrientation::Portrait;
  if (!ParseScreenOrientation(text, o))
    throw py::value_error("orientation is one of portrait, landscape-left, landscape-right, "
                          "portrait-upside-down, got \"" + text + "\"");
  return o;
}

// Owns one SimulatedSession from construction until Close. The accessors that need the runtime go
// through Open, so after closing they raise kelvaron.Error instead of following a null pointer.
class Session {
 public:
  Session(const std::string& world, const std::optional<std::string>& sensor, std::uint32_t seed,
          std::array<int, 2> camera, const std::string& orientation,
          std::optional<std::array<int, 2>> screen, const std::optional<std::string>& dataset,
          double frameTime, std::optional<bool> truth) {
    SimulatedSessionSettings s;
    s.world = world;
    s.sensor = sensor.value_or("");
    s.seed = seed;
    s.camera = {camera[0], camera[1]};
    s.orientation = ParseOrientation(orientation);
    // Without a screen argument the settings keep their own default size.
    if (screen) s.screen = {(*screen)[0], (*screen)[1]};
    s.dataset = dataset.value_or("");
    s.frameTime = frameTime;
    s.rasterizer = GlSensorRasterizers();
    // A recording has no world to ask for the truth.
    _truth = truth.value_or(s.dataset.empty());
    // Truth left unset becomes true for a world and false for a dataset. Asking for it with a
    // dataset is refused here, before anything is loaded; an explicit false is accepted with
    // either.
    if (_truth && !s.dataset.empty())
      throw py::value_error("a dataset has no ground truth: leave truth unset for " + s.dataset);
    {
      // Loading can take a while, so other Python threads may run meanwhile. A failure is only
      // noted as text in here and thrown after the block, once the interpreter's lock is held
      // again.
      py::gil_scoped_release unlocked;
      auto made = SimulatedSession::Create(s);
      if (made) _session = std::move(made).Value();
      else _error = made.Error();
    }
    // The pointer is still null only if Create failed, and _error then has the reason.
    if (!_session) throw Error(_error);
    _session->Resume();
  }

  // Works in two phases: the runtime's step and the images are made without the interpreter's
  // lock, then the result is turned into Python objects with it.
  Frame Step() {
    // Checked while the interpreter's lock is held, so a closed session raises before any work
    // starts.
    SimulatedSession& s = Open();
    bool stepped = false;
    FrameImages images;
    {
      // No Python object may be touched until this block ends; FrameImages is plain C++ for that
      // reason.
      py::gil_scoped_release unlocked;
      s.Resume();  // takes the C library's binding back from any other session
      stepped = s.Step();
      // Made only after a successful step. The truth is worked out in here too, since its ray per
      // depth pixel would otherwise hold up every other Python thread.
      if (stepped) images = MakeFrameImages(s.Runtime().CurrentFrame(), _truth);
    }
    // The end of a dataset. EOFError is set by hand through the C API and picked up by
    // error_already_set, which needs the interpreter's lock and so has to wait until after the
    // block.
    if (!stepped) {
      PyErr_SetString(PyExc_EOFError, s.Message().c_str());
      throw py::error_already_set();
    }
    // There is no step in between, so the poses and timestamps read here belong to the same frame
    // as the images.
    return ToFrame(s.Runtime().CurrentFrame(), std::move(images));
  }

  // Keeps the order of the world's surfaces, so a surface value of 2 is names[2]. Mask out -1
  // before indexing in Python, where it would pick the last name.
  std::vector<std::string> Surfaces() {
    std::vector<std::string> names;
    for (const auto& surface : Open().Runtime().GetWorld().surfaces) names.push_back(surface.name);
    return names;
  }

  std::string World() { return Open().Runtime().GetWorld().name; }
  std::string Sensor() { return Open().Runtime().Profile().name; }
  long long FrameCount() { return Open().FrameCount(); }
  // Does not go through Open, so it still answers after Close, unlike the properties above.
  bool Truth() const { return _truth; }
  // Resetting an empty pointer does nothing, so closing twice, or closing inside a with block, is
  // harmless.
  void Close() { _session.reset(); }

 private:
  SimulatedSession& Open() {
    if (!_session) throw Error("the session is closed");
    return *_session;
  }

  std::unique_ptr<SimulatedSession> _session;
  // Used only to carry the reason for a failed Create out of the constructor's unlocked block.
  std::string _error;
  bool _truth = true;
};

}  // namespace

// GroundTruth has to be registered as well as Frame, because ToFrame converts it with py::cast,
// which fails for a type pybind11 does not know.
void BindSession(py::module_& m) {
  py::class_<GroundTruth>(m, "GroundTruth",
                          "What the simulated world truly is at every depth pixel (row 0 at the "
                          "top, as the depth image)")
      .def_readonly("depth", &GroundTruth::depth,
                    "float32 metres along the viewing axis, without range limits; 0 where nothing "
                    "is hit")
      .def_readonly("normals", &GroundTruth::normals,
                    "float32 H x W x 3 unit normals in the world, facing the camera; 0 where "
                    "nothing is hit")
      .def_readonly("surface", &GroundTruth::surface,
                    "int32 index into Session.surfaces; -1 where nothing is hit");

  // The depth_m and raw_depth_m properties convert anew on every read, so code that uses one
  // repeatedly should keep the array in a variable.
  py::class_<Frame>(m, "Frame", "One frame of a session; its arrays are read-only")
      .def_readonly("index", &Frame::index)
      .def_readonly("timestamp_ns", &Frame::timestampNs)
      .def_readonly("tracking", &Frame::tracking, "\"tracking\", \"paused\" or \"stopped\"")
      .def_readonly("orientation", &Frame::orientation)
      .def_readonly("screen", &Frame::screen, "(width, height) of the phone's screen in pixels")
      .def_readonly("camera", &Frame::camera, "H x W x 3 uint8 RGB, or None without an image")
      .def_readonly("depth", &Frame::depth, "uint16 millimetres, 0 = none, or None")
      .def_readonly("raw_depth", &Frame::rawDepth,
                    "uint16 millimetres, unsmoothed, 0 = none; the latest raw image (see "
                    "raw_depth_timestamp_ns), or None before the first")
      .def_readonly("confidence", &Frame::confidence,
                    "uint8 confidence of the raw depth, 0 where it has none, or None")
      .def_property_readonly("depth_m", [](const Frame& f) { return Metres(f.depth); },
                             "depth as float32 metres (0 = none)")
      .def_property_readonly("raw_depth_m", [](const Frame& f) { return Metres(f.rawDepth); },
                             "raw_depth as float32 metres (0 = none)")
      .def_readonly("camera_timestamp_ns", &Frame::cameraTimestampNs)
      .def_readonly("depth_timestamp_ns", &Frame::depthTimestampNs)
      .def_readonly("raw_depth_timestamp_ns", &Frame::rawDepthTimestampNs)
      .def_readonly("pose", &Frame::pose,
                    "4 x 4 camera-to-world matrix for column vectors (left-handed, metres, Y up; "
                    "+Z the viewing direction, +Y the screen's top edge)")
      .def_readonly("sensor_pose", &Frame::sensorPose,
                    "4 x 4 sensor-to-world matrix: the frame of the depth and camera images (+X "
                    "their right edge, +Y their top row)")
      .def_readonly("camera_intrinsics", &Frame::cameraIntrinsics)
      .def_readonly("depth_intrinsics", &Frame::depthIntrinsics)
      .def_readonly("truth", &Frame::truth,
                    "GroundTruth in a simulated session that asks for it, else None");

  // Arguments are keyword-only, but their py::arg entries must stay in the constructor's parameter
  // order, since pybind11 matches them by position. __exit__ returns None, so an exception raised
  // inside a with block still reaches the caller.
  py::class_<Session>(m, "Session",
                      "A simulated AR session on a world, or a recording played in its place")
      .def(py::init<const std::string&, const std::optional<std::string>&, std::uint32_t,
                    std::array<int, 2>, const std::string&, std::optional<std::array<int, 2>>,
                    const std::optional<std::string>&, double, std::optional<bool>>(),
           py::kw_only(), py::arg("world") = "room", py::arg("sensor") = py::none(),
           py::arg("seed") = 1, py::arg("camera") = std::array<int, 2>{640, 480},
           py::arg("orientation") = "portrait", py::arg("screen") = py::none(),
           py::arg("dataset") = py::none(), py::arg("frame_time") = 1.0 / 30.0,
           py::arg("truth") = py::none(),
           "world: a built-in world's name or a world file; sensor: a sensor profile's name or "
           "file (default: the world's own, else \"phone\"); dataset: a recording to play in place "
           "of the world (played once; step() then raises EOFError); truth: add the ground truth "
           "to every frame (default: yes, unless playing a dataset). Raises kelvaron.Error when "
           "the world, profile or dataset does not load.")
      .def("step", &Session::Step,
           "The next frame (the first call gives the first frame). Raises EOFError at the end of "
           "a dataset.")
      .def("close", &Session::Close)
      .def("__enter__", [](Session& s) -> Session& { return s; })
      .def("__exit__", [](Session& s, py::args) { s.Close(); })
      .def_property_readonly("surfaces", &Session::Surfaces,
                             "The names of the world's surfaces, by GroundTruth.surface index")
      .def_property_readonly("world", &Session::World)
      .def_property_readonly("sensor", &Session::Sensor, "The sensor profile's name")
      .def_property_readonly("frame_count", &Session::FrameCount)
      .def_property_readonly("truth", &Session::Truth);
}

}  // namespace kelvaron::python
