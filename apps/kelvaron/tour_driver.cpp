#include "tour_driver.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "backends/desktop/input_script_player.hpp"
#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/ui/toggle.hpp"
#include "ui/carousel_movement.hpp"
#include "ui/demo_catalog.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron::app {
namespace {

// The carousel turns this many degrees per pixel that a finger drags across it.
constexpr float kDegreesPerPixel = 0.02f;
// Fingers touch the carousel at this height of the screen, inside its strip at the top.
constexpr float kCarouselHeight = 0.9f;
// A drag spans at most this share of the screen's width.
constexpr float kLongestDrag = 0.85f;
// Frames the ring may take to come to rest on the item after a turn, before the turn is tried
// again; turns tried before the visit fails.
constexpr int kSettleFrames = 150;
// How long the carousel rests on an item before it switches, in a quick tour.
constexpr float kQuickRestS = 0.25f;
constexpr int kMostTurns = 3;

ScriptAction TouchAt(long long frame, TouchPhase phase, Vec2 position) {
  ScriptAction a;
  a.source = "tour (carousel)";
  a.frame = frame;
  a.kind = ScriptActionKind::Touch;
  ScriptTouch t;
  t.phase = phase;
  t.position = position;
  a.touches.push_back(t);
  return a;
}

}  // namespace

TourDriver::TourDriver(Engine& engine, InputScriptPlayer& player, std::vector<TourStop> stops,
                       TourDriverOptions options, Say say)
    : _engine(engine),
      _player(player),
      _stops(std::move(stops)),
      _options(std::move(options)),
      _say(std::move(say)) {
  for (const TourStop& s : _stops) {
    DemoReport r;
    r.name = s.name;
    r.caption = s.caption;
    r.file = s.file.string();
    _reports.push_back(std::move(r));
  }
  _sheet.resize(_stops.size());
}

long long TourDriver::NextFrame() const {
  return _engine.GetTime().FrameCount() + 1;
}

double TourDriver::Now() const {
  return _engine.GetTime().TimeSinceStart();
}

std::string TourDriver::Tag() const {
  return "[" + std::to_string(_visit + 1) + "/" + std::to_string(_stops.size()) + "] " +
         _stops[_visit].caption;
}

CarouselMovement* TourDriver::Carousel() const {
  return _engine.FindObjectOfType<CarouselMovement>();
}

SceneObject* TourDriver::Item(std::size_t visit) const {
  auto* catalog = _engine.FindObjectOfType<DemoCatalog>();
  if (!catalog || visit >= _stops.size() || _stops[visit].item >= catalog->Demos().size())
    return nullptr;
  return catalog->Demos()[_stops[visit].item].item.Get();
}

void TourDriver::Add(ScriptAction action) {
  _player.Add(std::move(action));
}

void TourDriver::BeforeFrame() {
  if (Done()) return;
  if (!_started) {
    _started = true;
    _visitStart = Now();
    if (CarouselMovement* carousel = Carousel(); carousel && _options.quick)
      carousel->SecondsBeforeSwitching = std::min(carousel->SecondsBeforeSwitching, kQuickRestS);
    _say(Tag() + ": waiting for the start scene");
  }
  // The carousel has found its items and its centre once a frame has run.
  if (_engine.GetTime().FrameCount() < 1) return;
  CarouselMovement* carousel = Carousel();
  SceneObject* item = Item(_visit);
  if (!carousel || !item) return Fail(carousel ? "it has no item on the carousel" : "no carousel");

  switch (_phase) {
    case Phase::Turn:
      if (carousel->CenterButton() == item) {
        BeginLoad();
        break;
      }
      // Turns are counted afresh whenever the ring came nearer: a demo far along the ring (a
      // tour of some demos) takes several drags.
      if (const int away = ItemsAway(); away < _nearest) {
        _nearest = away;
        _moves = 0;
      }
      if (_moves >= kMostTurns) return Fail("the carousel did not come to rest on it");
      ++_moves;
      if (!MoveRing()) return;
      _phase = Phase::Settle;
      break;
    case Phase::Settle:
      if (NextFrame() <= _phaseFrame) break;  // the finger is still on the ring
      if (carousel->CenterButton() == item && !carousel->TouchStarted())
        BeginLoad();
      else if (NextFrame() > _phaseFrame + kSettleFrames)
        _phase = Phase::Turn;
      break;
    case Phase::Load:
      CheckLoad();
      break;
    case Phase::Stay:
      ReleaseDue();
      if (NextFrame() > _stayEnd) EndVisit();
      break;
  }
}

int TourDriver::ItemsAway() const {
  const int current = static_cast<int>(
      std::lround(Carousel()->DestinyRotation() / CarouselMovement::kItemAngleStep));
  return std::abs(static_cast<int>(_stops[_visit].item) - current);
}

bool TourDriver::MoveRing() {
  CarouselMovement* carousel = Carousel();
  const float step = CarouselMovement::kItemAngleStep;
  const int current = static_cast<int>(std::lround(carousel->DestinyRotation() / step));
  const int delta = static_cast<int>(_stops[_visit].item) - current;
  const Vec2 screen = _engine.GetInput().ScreenSize();
  const float perItem = step / kDegreesPerPixel;
  const int fit = static_cast<int>(kLongestDrag * screen.x / perItem);

  // Every other visit taps the item, when it shows on the ring; the others drag the ring.
  Camera* camera = carousel->GUICamera.Get();
  if (camera && (_visit % 2 == 0 || fit < 1)) {
    const Vec3 p = camera->WorldToScreenPoint(Item(_visit)->GetTransform().Position());
    const float u = p.x / static_cast<float>(camera->PixelWidth());
    if (p.z > 0 && u > 0.05f && u < 0.95f) {
      _say(Tag() + ": tapping its card");
      ScheduleTap(u * screen.x);
      return true;
    }
  }
  if (fit < 1) {
    Fail("the screen is too narrow to drag the carousel by one item, and the item is not in view");
    return false;
  }
  if (delta == 0) {
    // Aimed at the item already: the ring is still turning towards it.
    _phaseFrame = NextFrame();
    return true;
  }
  const int items = std::clamp(delta, -fit, fit);
  _say(Tag() + ": dragging the carousel " + std::to_string(std::abs(items)) +
       (std::abs(items) == 1 ? " item" : " items"));
  ScheduleDrag(items);
  return true;
}

void TourDriver::ScheduleDrag(int items) {
  const Vec2 screen = _engine.GetInput().ScreenSize();
  // Dragging to the left brings the items on the right to the centre.
  const float length =
      static_cast<float>(items) * CarouselMovement::kItemAngleStep / kDegreesPerPixel;
  const float y = kCarouselHeight * screen.y;
  const Vec2 from(screen.x * 0.5f + length * 0.5f, y), to(screen.x * 0.5f - length * 0.5f, y);
  const long long f = NextFrame();
  const int n = std::max(1, _options.dragFrames);
  Add(TouchAt(f, TouchPhase::Began, from));
  for (int k = 1; k <= n; ++k)
    Add(TouchAt(f + k, TouchPhase::Moved, from + (to - from) * (static_cast<float>(k) / n)));
  // The finger rests a frame before it lifts, so the ring snaps to where it was dragged rather
  // than flying on with the finger's speed.
  Add(TouchAt(f + n + 2, TouchPhase::Ended, to));
  _phaseFrame = f + n + 2;
}

void TourDriver::ScheduleTap(float screenX) {
  const Vec2 screen = _engine.GetInput().ScreenSize();
  ScriptAction tap = TouchAt(NextFrame(), TouchPhase::Began, {screenX, kCarouselHeight * screen.y});
  tap.kind = ScriptActionKind::Tap;
  Add(std::move(tap));
  _phaseFrame = NextFrame() + 1;
}

void TourDriver::BeginLoad() {
  _phase = Phase::Load;
  _loadStart = Now();
}

void TourDriver::CheckLoad() {
  SceneSwitcher* switcher = SceneSwitcher::Instance.Get();
  if (!switcher) return Fail("no scene switcher");
  const std::string& name = _stops[_visit].name;
  if (switcher->SceneChangeComplete() && switcher->CurrentScene() == name) return BeginStay();
  // Pressed by the carousel, and the switcher is ready again without it: the load failed.
  CarouselMovement* carousel = Carousel();
  if (carousel && carousel->TriggeredCenterButton() == Item(_visit) &&
      switcher->SceneChangeComplete()) {
    const DemoReport& r = _reports[_visit];
    return Fail(r.errors.empty() ? "the scene switcher did not load it" : r.errors.front());
  }
  if (Now() - _loadStart > _options.loadTimeoutS) {
    char why[96];
    std::snprintf(why, sizeof why, "not loaded after %.0f s", _options.loadTimeoutS);
    Fail(why);
  }
}

namespace {

// Frames an event needs before the next may come, in a quick tour.
long long QuickGapAfter(const ScriptAction& event) {
  switch (event.kind) {
    case ScriptActionKind::Tap:
    case ScriptActionKind::Key: return 2;
    case ScriptActionKind::Drag:
    case ScriptActionKind::Hold: return std::max(1, event.frames) + 1;
    default: return 1;
  }
}

}  // namespace

void TourDriver::BeginStay() {
  DemoReport& r = _reports[_visit];
  const TourStop& stop = _stops[_visit];
  r.loaded = true;
  r.secondsToLoad = Now() - _visitStart;
  char line[128];
  std::snprintf(line, sizeof line, ": loaded after %.1f s", r.secondsToLoad);
  _say(Tag() + line);
  if (!stop.error.empty()) {
    Log::Error("Tour section of " + stop.name + ": " + stop.error);
  }

  const long long first = NextFrame();
  long long last =
      first + (_options.quick ? _options.framesPerDemo : std::max(_options.framesPerDemo, stop.frames)) - 1;
  const float dt =
      _engine.GetTime().FixedFrameTime() > 0 ? _engine.GetTime().FixedFrameTime() : 1.0f / 30.0f;
  long long previousAsked = -1, quickAt = first - 1, previousNeeds = 1;
  for (std::size_t i = 0; i < stop.events.size(); ++i) {
    ScriptAction event = stop.events[i];
    long long at = first;
    if (event.frame) {
      at = first + std::max(1LL, *event.frame) - 1;
    } else if (event.time) {
      at = first + static_cast<long long>(std::ceil(*event.time / dt));
    }
    if (_options.quick) {
      if (event.kind == ScriptActionKind::Hold) event.frames = std::min(event.frames, 3);
      // Gaps shrink to what the event before needs to finish (a tap's finger lifts the frame
      // after it went down, a drag or hold lasts its frames); events of one frame stay together.
      if (previousAsked < 0) quickAt = first;
      else quickAt += std::min(at - previousAsked, previousNeeds);
      previousAsked = at;
      previousNeeds = QuickGapAfter(event);
      at = quickAt;
    }
    event.frame = at;
    event.time.reset();
    // Room after the last event for its effect to show.
    last = std::max(last, at + (_options.quick ? QuickGapAfter(event) + 1 : 10));
    _pending.push_back({std::move(event), i < stop.aims.size() ? stop.aims[i] : TourAim{}});
  }
  std::stable_sort(_pending.begin(), _pending.end(), [](const Pending& a, const Pending& b) {
    return *a.action.frame < *b.action.frame;
  });
  _stayEnd = last;
  if (stop.hasSection)
    r.controls = "tour section: " + std::to_string(stop.events.size()) + " events";
  else
    ScheduleControls(first);
  _phase = Phase::Stay;
  ReleaseDue();  // the stay's first events are due in this very frame
}

void TourDriver::ReleaseDue() {
  while (!_pending.empty() && *_pending.front().action.frame + _delay <= NextFrame()) {
    Pending& p = _pending.front();
    ScriptAction& action = p.action;
    std::string missing;
    if (p.aim.Any() && !ResolveTourAim(p.aim, _engine, action, missing)) {
      if (p.waited < p.aim.withinFrames) {
        // This step and every one after it wait a frame longer, and so does the stay.
        ++p.waited;
        ++_delay;
        ++_stayEnd;
        return;
      }
      Log::Warning("Tour of " + _stops[_visit].name + ": gave up on " + action.source + ":" +
                   std::to_string(action.line) + " after " + std::to_string(p.waited) +
                   " frames: " + missing);
      _pending.erase(_pending.begin());
      continue;
    }
    // A step that pointed a reticle is done; it plays no input.
    if (p.aim.cursor.empty()) {
      action.frame = NextFrame();
      Add(std::move(action));
    }
    _pending.erase(_pending.begin());
  }
}

void TourDriver::ScheduleControls(long long first) {
  DemoReport& r = _reports[_visit];
  Scene* scene = _engine.GetSceneByName(_stops[_visit].name);
  std::vector<std::string> names;
  for (Toggle* t : _engine.FindObjectsOfType<Toggle>())
    if (t->GetObject().GetScene() == scene && t->IsInteractable())
      names.push_back(t->GetObject().Name());
  const long long stay = _stayEnd - first + 1;
  for (std::size_t i = 0; i < names.size(); ++i)
    for (long long at : {first + stay / 3, first + 2 * stay / 3}) {
      ScriptAction press;
      press.kind = ScriptActionKind::Press;
      press.source = "tour (controls)";
      press.frame = at + static_cast<long long>(2 * i);
      press.target = names[i];
      Add(std::move(press));
    }
  if (names.empty()) {
    r.controls = "no toggles to work";
  } else {
    r.controls = "toggled off and on:";
    for (const std::string& n : names) r.controls += " " + n;
  }
}

void TourDriver::AfterFrame(double frameMs, double cpuMs, const Image8& frame) {
  _last = frame;
  if (!_started || Done()) return;
  DemoReport& r = _reports[_visit];
  ++r.visitFrames;
  if (_phase == Phase::Stay) {
    ++r.frames;
    r.frameMs.push_back(frameMs);
    r.cpuMs += cpuMs;
  }
}

void TourDriver::MeasureEffect() {
  const EffectCheck& check = _stops[_visit].effect;
  if (!check.Any() || !_options.renderView) return;
  DemoReport& r = _reports[_visit];
  std::string why;
  const std::optional<double> share = MeasureEffectShare(_engine, _options.renderView, check, why);
  if (!share) {
    Log::Warning("The effect of " + r.name + " cannot be checked: " + why);
    return;
  }
  r.effectShare = *share;
  r.effectLeast = check.least;
  r.effectMost = check.most;
  char line[200];
  std::snprintf(line, sizeof line, "%.1f%% of the view, expected %.1f%% to %.1f%%", 100 * *share,
                100 * check.least, 100 * check.most);
  if (*share < check.least)
    Log::Warning("The effect of " + r.name + " hardly shows: " + line);
  else if (*share > check.most)
    Log::Warning("The effect of " + r.name + " fills the screen: " + line);
  else
    _say(Tag() + ": its effect changes " + line);
}

void TourDriver::EndVisit() {
  DemoReport& r = _reports[_visit];
  if (!_sheetTaken) {
    _sheet[_visit] = _last;
    MeasureEffect();
  }
  if (!_options.captureDirectory.empty() && !_last.Empty()) {
    const std::string path =
        (std::filesystem::path(_options.captureDirectory) / (_stops[_visit].slug + ".png"))
            .string();
    if (auto written = WritePng(path, _last, 3); written) {
      r.captures.push_back(path);
      if (!_sheetTaken) r.sheet = path;
    } else {
      Log::Error("Cannot save the frame of " + r.name + ": " + written.Error());
      if (_writeFailure.empty()) _writeFailure = written.Error();
    }
  }
  char line[160];
  std::snprintf(line, sizeof line,
                ": %d frames, median %.1f ms, worst %.1f ms, %zu warnings, %zu errors", r.frames,
                r.MedianMs(), r.WorstMs(), r.warnings.size(), r.errors.size());
  _say(Tag() + line);
  ++_visit;
  _pending.clear();
  _delay = 0;
  _sheetTaken = false;
  _phase = Phase::Turn;
  _moves = 0;
  _nearest = std::numeric_limits<int>::max();
  _visitStart = Now();
}

void TourDriver::Fail(const std::string& why) {
  DemoReport& r = _reports[_visit];
  r.loaded = false;
  r.failure = why;
  _say(Tag() + ": FAILED: " + why);
  ++_visit;
  _pending.clear();
  _delay = 0;
  _phase = Phase::Turn;
  _moves = 0;
  _nearest = std::numeric_limits<int>::max();
  _visitStart = Now();
}

void TourDriver::OnLog(const LogEntry& entry) {
  if (entry.level < LogLevel::Warning) return;
  const bool error = entry.level == LogLevel::Error;
  if (!_started) {
    (error ? _startupErrors : _startupWarnings).push_back(entry.message);
    return;
  }
  // What comes after the last visit belongs to it.
  DemoReport& r = _reports[std::min(_visit, _reports.size() - 1)];
  (error ? r.errors : r.warnings).push_back(entry.message);
}

bool TourDriver::Capture(const std::string& name, std::string& error) {
  if (Done()) return true;
  // The section may choose this capture for the contact sheet over the visit's last frame.
  const std::string& sheet = _stops[_visit].sheet;
  const bool forSheet = !sheet.empty() && Slug(sheet) == Slug(name);
  if (forSheet) {
    _sheet[_visit] = _last;
    _sheetTaken = true;
    MeasureEffect();
  }
  if (_options.captureDirectory.empty()) return true;
  const std::string path = (std::filesystem::path(_options.captureDirectory) /
                            (_stops[_visit].slug + "-" + Slug(name) + ".png"))
                               .string();
  if (auto written = WritePng(path, _last, 3); !written) {
    error = written.Error();
    if (_writeFailure.empty()) _writeFailure = written.Error();
    return false;
  }
  _reports[_visit].captures.push_back(path);
  if (forSheet) _reports[_visit].sheet = path;
  return true;
}

}  // namespace kelvaron::app
