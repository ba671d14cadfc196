#pragma once
// Tour steps that aim: a tap may name what it is aimed at instead of a screen point made for one
// room, and any step may wait until what it needs exists. Both are written in a tour section's
// events and taken out of them before the events are read as input script events:
//
//   { "frame": 8, "tap": { "target": "nearest-horizontal" } }
//   { "frame": 9, "tap": { "target": "surface", "atLeastM": 1.5, "uv": [0.5, 0.6] } }
//   { "frame": 20, "press": "PlaceButton", "waitFor": "interactable", "within": 120 }
//   { "frame": 70, "capture": "placed", "waitFor": "object", "object": "Vase" }
//   { "frame": 12, "tap": { "target": "nearest-horizontal", "uv": [0.5, 0.35] }, "cursor": "Depth Cursor" }
//   { "frame": 90, "capture": "walking", "waitFor": "in-view", "object": "Andy", "within": 300 }
//
// Targets: "nearest-horizontal" (the nearest upward-facing surface in view), "horizontal" (the
// upward-facing surface nearest the tap's "uv" on screen, however far), "largest-plane" (the
// centre of the largest detected plane on screen), "surface" (a surface at least atLeastM away),
// "farthest-wall" (the farthest vertical surface in view), "depth" (any point with depth). A
// target is resolved when its step is due, by the runtime's hit test against detected planes and,
// where there are none (recordings without planes), from the depth image's geometry, away from
// depth edges and from the UI (a finger there would press a control); among equal
// candidates the one nearest the tap's "uv" wins (default: the middle of the screen). Waits:
// "plane" (a tracked plane), "depth" (depth under the step's point, or the screen's middle),
// "interactable" (the pressed control can be used), "object" (an active object of the event's
// "object" name exists: the model a demo places by itself, say), "in-view" (that object is wholly on
// screen, in front of the camera and not hidden behind real surfaces, its screen rectangle between
// kReadableLeast and kReadableMost of the screen's area), "seen" (something an active object of
// that name draws, a splat among many, is in front of the camera, centred in the middle of the
// screen and covering at least a thousandth of it: on a recording whose camera moves on, a
// capture waits for a thrown or placed thing to be seen). A tap with a "cursor" does not
// tap: it turns the screen point of the named object's depth reticle to its target, as a person
// would by pointing the phone (the tour cannot turn the phone, whose pose the world's camera path
// sets); the reticle stays at that screen point. A step waits for its target or its wait for
// at most "within" frames (default 150); the steps after it wait with it. When the bound runs out
// the step is dropped with a warning that says what was missing.
#include <nlohmann/json.hpp>
#include <string>

#include "backends/desktop/input_script.hpp"
#include "core/math.hpp"

namespace kelvaron {
class Engine;
}

namespace kelvaron::app {

enum class TourTargetKind {
  None,
  NearestHorizontal,
  Horizontal,
  LargestPlane,
  Surface,
  FarthestWall,
  Depth
};
enum class TourWaitKind { None, Plane, Depth, Interactable, Object, InView, Seen };

// The share of the screen that the rectangle around an object "in-view" waits for covers: from
// about a character's size 3 m away (which covers a third of it) to a sixth of the view.
inline constexpr float kReadableLeast = 0.025f, kReadableMost = 0.16f;

struct TourAim {
  TourTargetKind target = TourTargetKind::None;
  float atLeastM = 0.0f;  // Surface: the least distance
  std::string cursor;     // a tap that points this object's depth reticle instead of tapping
  TourWaitKind wait = TourWaitKind::None;
  std::string object;  // Object, InView, Seen: the name waited for
  int withinFrames = 150;
  bool Any() const { return target != TourTargetKind::None || wait != TourWaitKind::None; }
};

// Takes the aim out of one tour event (its "target" and "atLeastM" inside "tap", its "cursor",
// "waitFor", "object" and "within"), leaving an input script event; an empty string, or what is wrong, as
// "/events/N/key: expected ..., got ...".
std::string TakeTourAim(nlohmann::json& event, const std::string& pointer, TourAim& aim);

// Whether the step can go now. A tap with a target gets its screen position (pixels) set; one
// with a cursor has pointed the reticle there, and is not to be played. Otherwise `missing` says
// what it still waits for.
bool ResolveTourAim(const TourAim& aim, Engine& engine, ScriptAction& action, std::string& missing);

}  // namespace kelvaron::app
