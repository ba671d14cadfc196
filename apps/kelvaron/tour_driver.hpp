#pragma once
// Drives the app through every demo as a person would: for each carousel item in turn it turns the
// ring there (a finger's drag across the carousel, or a tap on the item), waits while the ring
// rests and the scene switcher loads the demo, then stays for a while and works the demo's
// controls (its tour section's events, or its toggles), and keeps a frame for the contact sheet.
// The input goes through the input script player as generated script events, so it reaches the
// app exactly as scripted touches do.
//
// Call BeforeFrame and AfterFrame around every engine frame until Done().
#include <functional>
#include <string>
#include <vector>

#include "core/image.hpp"
#include "tour_plan.hpp"
#include "tour_report.hpp"

namespace kelvaron {
class CarouselMovement;
class Engine;
class InputScriptPlayer;
class SceneObject;
struct LogEntry;
}  // namespace kelvaron

namespace kelvaron::app {

struct TourDriverOptions {
  int framesPerDemo = 90;
  double loadTimeoutS = 30;
  // Each demo's tour actions one frame apart, in their order, and no longer stay than
  // framesPerDemo asks; the carousel switches a quarter of a second after it rests rather than
  // after its own wait: every control is still worked, in a fraction of the frames.
  bool quick = false;
  int dragFrames = 12;
  std::string captureDirectory;  // where the demos' frames and named captures go
  // Renders the view again without the UI, for the check that a demo's effect shows; none: the
  // check is not made.
  RenderView renderView;
};

class TourDriver {
 public:
  using Say = std::function<void(const std::string&)>;

  TourDriver(Engine& engine, InputScriptPlayer& player, std::vector<TourStop> stops,
             TourDriverOptions options, Say say);

  bool Done() const { return _visit >= _stops.size(); }
  // Demos visited (loaded or failed) so far, of Stops().
  std::size_t Visited() const { return _visit; }
  std::size_t Stops() const { return _stops.size(); }
  // The first capture or demo frame that could not be written (a full disk), or empty: the tour
  // stops then rather than write on.
  const std::string& WriteFailure() const { return _writeFailure; }
  void BeforeFrame();
  // After the frame: its wall time, the process's CPU time in it, and what it showed.
  void AfterFrame(double frameMs, double cpuMs, const Image8& frame);
  void OnLog(const LogEntry& entry);
  // A capture event of a tour section: the frame shown last, as DIR/<demo>-<name>.png.
  bool Capture(const std::string& name, std::string& error);

  const std::vector<DemoReport>& Reports() const { return _reports; }
  // One frame per demo, empty for demos that did not load.
  const std::vector<Image8>& SheetFrames() const { return _sheet; }
  const std::vector<std::string>& StartupWarnings() const { return _startupWarnings; }
  const std::vector<std::string>& StartupErrors() const { return _startupErrors; }

 private:
  enum class Phase { Turn, Settle, Load, Stay };

  long long NextFrame() const;
  double Now() const;
  CarouselMovement* Carousel() const;
  SceneObject* Item(std::size_t visit) const;
  bool MoveRing();
  int ItemsAway() const;  // items between the ring's destination and this visit's item
  void ScheduleDrag(int items);
  void ScheduleTap(float screenX);
  void BeginLoad();
  void CheckLoad();
  void BeginStay();
  void ScheduleControls(long long first);
  // Hands the stay's due events to the player, holding back a step (and those after it) while
  // what it aims at or waits for is missing.
  void ReleaseDue();
  // The sheet frame is being taken: how much of it the demo's effect changes (see effect_share).
  void MeasureEffect();
  void EndVisit();
  void Fail(const std::string& why);
  void Add(ScriptAction action);
  std::string Tag() const;

  Engine& _engine;
  InputScriptPlayer& _player;
  std::vector<TourStop> _stops;
  TourDriverOptions _options;
  Say _say;

  std::size_t _visit = 0;
  bool _started = false;  // the first visit has begun: log entries belong to visits from then on
  Phase _phase = Phase::Turn;
  int _moves = 0;             // turns tried since the ring last came nearer the item
  int _nearest = std::numeric_limits<int>::max();  // the fewest items the ring was away from it in this visit
  long long _phaseFrame = 0;  // the frame the phase began
  double _visitStart = 0;     // frame clock
  double _loadStart = 0;      // frame clock: when the ring came to rest on the item
  long long _stayEnd = 0;
  struct Pending {
    ScriptAction action;
    TourAim aim;
    int waited = 0;
  };
  std::vector<Pending> _pending;  // the stay's events not yet handed to the player, by frame
  long long _delay = 0;           // frames the stay's events were held back so far
  Image8 _last;
  std::vector<DemoReport> _reports;
  std::vector<Image8> _sheet;
  bool _sheetTaken = false;  // the visit's sheet frame came from a capture
  std::vector<std::string> _startupWarnings, _startupErrors;
  std::string _writeFailure;
};

}  // namespace kelvaron::app
