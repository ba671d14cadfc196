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
    : engine_(engine),
      player_(player),
      stops_(std::move(stops)),
      options_(std::move(options)),
      say_(std::move(say)) {
  for (const TourStop& s : stops_) {
    DemoReport r;
    r.name = s.name;
    r.caption = s.caption;
    r.file = s.file.string();
    reports_.push_back(std::move(r));
  }
  sheet_.resize(stops_.size());
}

long long TourDriver::NextFrame() const {
  return engine_.GetTime().FrameCount() + 1;
}

double TourDriver::Now() const {
  return engine_.GetTime().TimeSinceStart();
}

std::string TourDriver::Tag() const {
  return "[" + std::to_string(visit_ + 1) + "/" + std::to_string(stops_.size()) + "] " +
         stops_[visit_].caption;
}

CarouselMovement* TourDriver::Carousel() const {
  return engine_.FindObjectOfType<CarouselMovement>();
}

SceneObject* TourDriver::Item(std::size_t visit) const {
  auto* catalog = engine_.FindObjectOfType<DemoCatalog>();
  if (!catalog || visit >= stops_.size() || stops_[visit].item >= catalog->Demos().size())
    return nullptr;
  return catalog->Demos()[stops_[visit].item].item.Get();
}

void TourDriver::Add(ScriptAction action) {
  player_.Add(std::move(action));
}

void TourDriver::BeforeFrame() {
  if (Done()) return;
  if (!started_) {
    started_ = true;
    visitStart_ = Now();
    if (CarouselMovement* carousel = Carousel(); carousel && options_.quick)
      carousel->SecondsBeforeSwitching = std::min(carousel->SecondsBeforeSwitching, kQuickRestS);
    say_(Tag() + ": waiting for the start scene");
  }
  // The carousel has found its items and its centre once a frame has run.
  if (engine_.GetTime().FrameCount() < 1) return;
  CarouselMovement* carousel = Carousel();
  SceneObject* item = Item(visit_);
  if (!carousel || !item) return Fail(carousel ? "it has no item on the carousel" : "no carousel");

  switch (phase_) {
    case Phase::Turn:
      if (carousel->CenterButton() == item) {
        BeginLoad();
        break;
      }
      // Turns are counted afresh whenever the ring came nearer: a demo far along the ring (a
      // tour of some demos) takes several drags.
      if (const int away = ItemsAway(); away < nearest_) {
        nearest_ = away;
        moves_ = 0;
      }
      if (moves_ >= kMostTurns) return Fail("the carousel did not come to rest on it");
      ++moves_;
      if (!MoveRing()) return;
      phase_ = Phase::Settle;
      break;
    case Phase::Settle:
      if (NextFrame() <= phaseFrame_) break;  // the finger is still on the ring
      if (carousel->CenterButton() == item && !carousel->TouchStarted())
        BeginLoad();
      else if (NextFrame() > phaseFrame_ + kSettleFrames)
        phase_ = Phase::Turn;
      break;
    case Phase::Load:
      CheckLoad();
      break;
    case Phase::Stay:
      ReleaseDue();
      if (NextFrame() > stayEnd_) EndVisit();
      break;
  }
}

int TourDriver::ItemsAway() const {
  const int current = static_cast<int>(
      std::lround(Carousel()->DestinyRotation() / CarouselMovement::kItemAngleStep));
  return std::abs(static_cast<int>(stops_[visit_].item) - current);
}

bool TourDriver::MoveRing() {
  CarouselMovement* carousel = Carousel();
  const float step = CarouselMovement::kItemAngleStep;
  const int current = static_cast<int>(std::lround(carousel->DestinyRotation() / step));
  const int delta = static_cast<int>(stops_[visit_].item) - current;
  const Vec2 screen = engine_.GetInput().ScreenSize();
  const float perItem = step / kDegreesPerPixel;
  const int fit = static_cast<int>(kLongestDrag * screen.x / perItem);

  // Every other visit taps the item, when it shows on the ring; the others drag the ring.
  Camera* camera = carousel->GUICamera.Get();
  if (camera && (visit_ % 2 == 0 || fit < 1)) {
    const Vec3 p = camera->WorldToScreenPoint(Item(visit_)->GetTransform().Position());
    const float u = p.x / static_cast<float>(camera->PixelWidth());
    if (p.z > 0 && u > 0.05f && u < 0.95f) {
      say_(Tag() + ": tapping its card");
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
    phaseFrame_ = NextFrame();
    return true;
  }
  const int items = std::clamp(delta, -fit, fit);
  say_(Tag() + ": dragging the carousel " + std::to_string(std::abs(items)) +
       (std::abs(items) == 1 ? " item" : " items"));
  ScheduleDrag(items);
  return true;
}

void TourDriver::ScheduleDrag(int items) {
  const Vec2 screen = engine_.GetInput().ScreenSize();
  // Dragging to the left brings the items on the right to the centre.
  const float length =
      static_cast<float>(items) * CarouselMovement::kItemAngleStep / kDegreesPerPixel;
  const float y = kCarouselHeight * screen.y;
  const Vec2 from(screen.x * 0.5f + length * 0.5f, y), to(screen.x * 0.5f - length * 0.5f, y);
  const long long f = NextFrame();
  const int n = std::max(1, options_.dragFrames);
  Add(TouchAt(f, TouchPhase::Began, from));
  for (int k = 1; k <= n; ++k)
    Add(TouchAt(f + k, TouchPhase::Moved, from + (to - from) * (static_cast<float>(k) / n)));
  // The finger rests a frame before it lifts, so the ring snaps to where it was dragged rather
  // than flying on with the finger's speed.
  Add(TouchAt(f + n + 2, TouchPhase::Ended, to));
  phaseFrame_ = f + n + 2;
}

void TourDriver::ScheduleTap(float screenX) {
  const Vec2 screen = engine_.GetInput().ScreenSize();
  ScriptAction tap = TouchAt(NextFrame(), TouchPhase::Began, {screenX, kCarouselHeight * screen.y});
  tap.kind = ScriptActionKind::Tap;
  Add(std::move(tap));
  phaseFrame_ = NextFrame() + 1;
}

void TourDriver::BeginLoad() {
  phase_ = Phase::Load;
  loadStart_ = Now();
}

void TourDriver::CheckLoad() {
  SceneSwitcher* switcher = SceneSwitcher::Instance.Get();
  if (!switcher) return Fail("no scene switcher");
  const std::string& name = stops_[visit_].name;
  if (switcher->SceneChangeComplete() && switcher->CurrentScene() == name) return BeginStay();
  // Pressed by the carousel, and the switcher is ready again without it: the load failed.
  CarouselMovement* carousel = Carousel();
  if (carousel && carousel->TriggeredCenterButton() == Item(visit_) &&
      switcher->SceneChangeComplete()) {
    const DemoReport& r = reports_[visit_];
    return Fail(r.errors.empty() ? "the scene switcher did not load it" : r.errors.front());
  }
  if (Now() - loadStart_ > options_.loadTimeoutS) {
    char why[96];
    std::snprintf(why, sizeof why, "not loaded after %.0f s", options_.loadTimeoutS);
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
  DemoReport& r = reports_[visit_];
  const TourStop& stop = stops_[visit_];
  r.loaded = true;
  r.secondsToLoad = Now() - visitStart_;
  char line[128];
  std::snprintf(line, sizeof line, ": loaded after %.1f s", r.secondsToLoad);
  say_(Tag() + line);
  if (!stop.error.empty()) {
    Log::Error("Tour section of " + stop.name + ": " + stop.error);
  }

  const long long first = NextFrame();
  long long last =
      first + (options_.quick ? options_.framesPerDemo : std::max(options_.framesPerDemo, stop.frames)) - 1;
  const float dt =
      engine_.GetTime().FixedFrameTime() > 0 ? engine_.GetTime().FixedFrameTime() : 1.0f / 30.0f;
  long long previousAsked = -1, quickAt = first - 1, previousNeeds = 1;
  for (std::size_t i = 0; i < stop.events.size(); ++i) {
    ScriptAction event = stop.events[i];
    long long at = first;
    if (event.frame) {
      at = first + std::max(1LL, *event.frame) - 1;
    } else if (event.time) {
      at = first + static_cast<long long>(std::ceil(*event.time / dt));
    }
    if (options_.quick) {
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
    last = std::max(last, at + (options_.quick ? QuickGapAfter(event) + 1 : 10));
    pending_.push_back({std::move(event), i < stop.aims.size() ? stop.aims[i] : TourAim{}});
  }
  std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
    return *a.action.frame < *b.action.frame;
  });
  stayEnd_ = last;
  if (stop.hasSection)
    r.controls = "tour section: " + std::to_string(stop.events.size()) + " events";
  else
    ScheduleControls(first);
  phase_ = Phase::Stay;
  ReleaseDue();  // the stay's first events are due in this very frame
}

void TourDriver::ReleaseDue() {
  while (!pending_.empty() && *pending_.front().action.frame + delay_ <= NextFrame()) {
    Pending& p = pending_.front();
    ScriptAction& action = p.action;
    std::string missing;
    if (p.aim.Any() && !ResolveTourAim(p.aim, engine_, action, missing)) {
      if (p.waited < p.aim.withinFrames) {
        // This step and every one after it wait a frame longer, and so does the stay.
        ++p.waited;
        ++delay_;
        ++stayEnd_;
        return;
      }
      Log::Warning("Tour of " + stops_[visit_].name + ": gave up on " + action.source + ":" +
                   std::to_string(action.line) + " after " + std::to_string(p.waited) +
                   " frames: " + missing);
      pending_.erase(pending_.begin());
      continue;
    }
    action.frame = NextFrame();
    Add(std::move(action));
    pending_.erase(pending_.begin());
  }
}

void TourDriver::ScheduleControls(long long first) {
  DemoReport& r = reports_[visit_];
  Scene* scene = engine_.GetSceneByName(stops_[visit_].name);
  std::vector<std::string> names;
  for (Toggle* t : engine_.FindObjectsOfType<Toggle>())
    if (t->GetObject().GetScene() == scene && t->IsInteractable())
      names.push_back(t->GetObject().Name());
  const long long stay = stayEnd_ - first + 1;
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
  last_ = frame;
  if (!started_ || Done()) return;
  DemoReport& r = reports_[visit_];
  ++r.visitFrames;
  if (phase_ == Phase::Stay) {
    ++r.frames;
    r.frameMs.push_back(frameMs);
    r.cpuMs += cpuMs;
  }
}

void TourDriver::MeasureEffect() {
  const EffectCheck& check = stops_[visit_].effect;
  if (!check.Any() || !options_.renderView) return;
  DemoReport& r = reports_[visit_];
  std::string why;
  const std::optional<double> share = MeasureEffectShare(engine_, options_.renderView, check, why);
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
    say_(Tag() + ": its effect changes " + line);
}

void TourDriver::EndVisit() {
  DemoReport& r = reports_[visit_];
  if (!sheetTaken_) {
    sheet_[visit_] = last_;
    MeasureEffect();
  }
  if (!options_.captureDirectory.empty() && !last_.Empty()) {
    const std::string path =
        (std::filesystem::path(options_.captureDirectory) / (stops_[visit_].slug + ".png"))
            .string();
    if (auto written = WritePng(path, last_, 3); written) {
      r.captures.push_back(path);
      if (!sheetTaken_) r.sheet = path;
    } else {
      Log::Error("Cannot save the frame of " + r.name + ": " + written.Error());
      if (writeFailure_.empty()) writeFailure_ = written.Error();
    }
  }
  char line[160];
  std::snprintf(line, sizeof line,
                ": %d frames, median %.1f ms, worst %.1f ms, %zu warnings, %zu errors", r.frames,
                r.MedianMs(), r.WorstMs(), r.warnings.size(), r.errors.size());
  say_(Tag() + line);
  ++visit_;
  pending_.clear();
  delay_ = 0;
  sheetTaken_ = false;
  phase_ = Phase::Turn;
  moves_ = 0;
  nearest_ = std::numeric_limits<int>::max();
  visitStart_ = Now();
}

void TourDriver::Fail(const std::string& why) {
  DemoReport& r = reports_[visit_];
  r.loaded = false;
  r.failure = why;
  say_(Tag() + ": FAILED: " + why);
  ++visit_;
  pending_.clear();
  delay_ = 0;
  phase_ = Phase::Turn;
  moves_ = 0;
  nearest_ = std::numeric_limits<int>::max();
  visitStart_ = Now();
}

void TourDriver::OnLog(const LogEntry& entry) {
  if (entry.level < LogLevel::Warning) return;
  const bool error = entry.level == LogLevel::Error;
  if (!started_) {
    (error ? startupErrors_ : startupWarnings_).push_back(entry.message);
    return;
  }
  // What comes after the last visit belongs to it.
  DemoReport& r = reports_[std::min(visit_, reports_.size() - 1)];
  (error ? r.errors : r.warnings).push_back(entry.message);
}

bool TourDriver::Capture(const std::string& name, std::string& error) {
  if (Done()) return true;
  // The section may choose this capture for the contact sheet over the visit's last frame.
  const std::string& sheet = stops_[visit_].sheet;
  const bool forSheet = !sheet.empty() && Slug(sheet) == Slug(name);
  if (forSheet) {
    sheet_[visit_] = last_;
    sheetTaken_ = true;
    MeasureEffect();
  }
  if (options_.captureDirectory.empty()) return true;
  const std::string path = (std::filesystem::path(options_.captureDirectory) /
                            (stops_[visit_].slug + "-" + Slug(name) + ".png"))
                               .string();
  if (auto written = WritePng(path, last_, 3); !written) {
    error = written.Error();
    if (writeFailure_.empty()) writeFailure_ = written.Error();
    return false;
  }
  reports_[visit_].captures.push_back(path);
  if (forSheet) reports_[visit_].sheet = path;
  return true;
}

}  // namespace kelvaron::app
