// kelvaron tour: the app driven through every demo of the carousel, with a video, a contact sheet
// and a report of what each demo did.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app_session.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/desktop/input_script_player.hpp"
#include "backends/gl/gl_renderer.hpp"
#include "backends/gl/video_writer.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "contact_sheet.hpp"
#include "core/log.hpp"
#include "interrupt.hpp"
#include "report_page.hpp"
#include "engine/ui/ui_system.hpp"
#include "tour_driver.hpp"
#include "tour_options.hpp"
#include "ui/demo_catalog.hpp"

namespace kelvaron::app {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps the stops that WANTED names (all when it is empty), in carousel order; the first name that
// matches none is returned instead, and the stops are left as they were.
std::string KeepOnly(const std::vector<std::string>& wanted, std::vector<TourStop>& stops) {
  if (wanted.empty()) return {};
  for (const std::string& w : wanted)
    if (std::none_of(stops.begin(), stops.end(), [&](const TourStop& s) { return Names(s, w); }))
      return w;
  std::erase_if(stops, [&](const TourStop& s) {
    return std::none_of(wanted.begin(), wanted.end(),
                        [&](const std::string& w) { return Names(s, w); });
  });
  return {};
}

// CPU time of every thread of the process so far.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The tour's progress, on the terminal unless the log is quieter than information (-q).
void Say(const std::string& line) {
  if (Log::Prints(LogLevel::Info)) std::fprintf(stderr, "tour %s\n", line.c_str());
}

// "m:ss" for a number of seconds.
std::string MinutesAndSeconds(double seconds) {
  const long long s = std::llround(std::max(0.0, seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

// Where the tour is, of how many demos, and about how long the rest takes at the pace so far.
void SayProgress(const TourDriver& tour, int frames, double elapsed) {
  if (!Log::Prints(LogLevel::Info)) return;
  const std::size_t done = tour.Visited(), total = tour.Stops();
  std::string left = "time left not known yet";
  if (done > 0)
    left = "about " + MinutesAndSeconds(elapsed / double(done) * double(total - done)) + " left";
  std::fprintf(stderr, "tour: demo %zu of %zu, frame %d, %.1f frames per second, %s so far, %s\n",
               std::min(done + 1, total), total, frames, frames / std::max(1e-9, elapsed),
               MinutesAndSeconds(elapsed).c_str(), left.c_str());
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  errno = 0;
  std::ofstream out(path);
  out << text;
  out.close();
  if (out) return true;
  std::error_code ec;
  std::filesystem::remove(path, ec);  // no empty or cut-off report is left to be read
  return false;
}

// Writes the report files and prints the summary; the exit code. The summary names the report
// only when it was written.
int Finish(TourReport& report, const std::filesystem::path& dir) {
  const std::string text = ReportText(report);
  bool written = WriteText(dir / "report.json", ReportJson(report));
  written = WriteText(dir / "report.txt", text) && written;
  std::fputs(text.c_str(), stdout);
  if (written)
    std::printf("  report: %s\n", (dir / "report.json").c_str());
  else
    Log::Error("Cannot write the report into " + dir.string() + ": " + std::strerror(errno));
  if (InterruptSignal()) return 128 + InterruptSignal();
  return report.Ok() && written ? 0 : 1;
}

int Tour(TourOptions options) {
  const std::filesystem::path dir = options.out;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    Log::Error("Cannot create " + dir.string() + ": " + ec.message());
    return 1;
  }

  TourReport report;
  report.world = options.session.world;
  report.screenWidth = options.session.screenWidth;
  report.screenHeight = options.session.screenHeight;
  report.frameTimeS = options.session.fixedDt;
  const Clock::time_point started = Clock::now();

  // Warnings and errors go to the driver once it exists; until then they belong to the start-up.
  std::vector<LogEntry> early;
  TourDriver* driver = nullptr;
  const int sink = Log::AddSink([&](const LogEntry& e) {
    if (driver)
      driver->OnLog(e);
    else if (e.level >= LogLevel::Warning)
      early.push_back(e);
  });
  struct SinkGuard {
    int id;
    ~SinkGuard() { Log::RemoveSink(id); }
  } guard{sink};
  auto abort = [&](const std::string& why) {
    report.abort = why;
    for (const LogEntry& e : early)
      (e.level == LogLevel::Error ? report.startupErrors : report.startupWarnings)
          .push_back(e.message);
    return Finish(report, dir);
  };

  options.session.scene = "base";
  // A demo's Quit control is one of the controls the tour works: it must not end the tour.
  options.session.quitEndsRun = false;
  auto created = AppSession::Create(options.session);
  if (!created) {
    Log::Error(created.Error());
    return abort(created.Error());
  }
  AppSession& session = **created;
  report.sensor = session.Runtime() ? session.Runtime()->Profile().name : std::string();
  Say("with sensor profile \"" + report.sensor + "\"");
  Engine& engine = session.GetEngine();
  // What the run plays on, and the screen it settled on (a dataset holds the phone as recorded).
  if (!session.Options().dataset.empty()) report.world = "dataset " + session.Options().dataset;
  session.WriteCredit(dir.string());
  report.screenWidth = session.Options().screenWidth;
  report.screenHeight = session.Options().screenHeight;
  if (std::string failed = engine.LoadScene("base"); !failed.empty()) return abort(failed);
  auto* catalog = engine.FindObjectOfType<DemoCatalog>();
  if (!catalog || catalog->Demos().empty()) {
    const std::string why =
        catalog ? "the carousel lists no demos" : "the base scene has no demo catalog";
    Log::Error("Nothing to tour: " + why);
    return abort(why);
  }

  std::vector<TourStop> stops = ReadTourStops(*catalog);
  if (std::string unknown = KeepOnly(options.demos, stops); !unknown.empty()) {
    std::string names;
    for (const TourStop& s : stops) names += (names.empty() ? "" : ", ") + s.name;
    Log::Error("No demo is called \"" + unknown + "\"; the demos are " + names);
    return abort("no demo is called \"" + unknown + "\"");
  }
  Say("of " + std::to_string(stops.size()) + (stops.size() == 1 ? " demo" : " demos") + " into " +
      dir.string());

  InputScriptPlayer& player = session.EnsureScript();
  // A tour section naming a control that is not there is that demo's error, not the tour's end.
  player.SetKeepGoing(true);
  TourDriverOptions driving;
  driving.framesPerDemo = options.framesPerDemo;
  driving.loadTimeoutS = options.loadTimeoutS;
  driving.quick = options.quick;
  driving.captureDirectory = dir.string();
  GlRenderDevice& device = session.Renderer()->Device();
  driving.renderView = [&device, &engine] {
    device.Render(engine);
    return device.ReadScreen();
  };
  TourDriver tour(engine, player, std::move(stops), driving, Say);
  for (const LogEntry& e : early) tour.OnLog(e);
  driver = &tour;
  player.SetCaptureHandler(
      [&tour](const std::string& name, std::string& err) { return tour.Capture(name, err); });

  // Every frame the screen shows goes to the video, encoded between frames so that the frame
  // times measure the app alone.
  Image8 frame;
  bool haveFrame = false;
  const int frameSink = device.AddFrameSink([&](const Image8& f) {
    frame = f;
    haveFrame = true;
  });
  std::unique_ptr<VideoWriter> video;
  const int fps = std::max(1, static_cast<int>(std::lround(1.0 / options.session.fixedDt)));
  report.video = (dir / "tour.mp4").string();

  Clock::time_point lastProgress = Clock::now();
  CatchInterrupts();
  while (!tour.Done()) {
    if (InterruptSignal()) {
      report.abort = std::string("interrupted by ") + InterruptName();
      Say("stopping: " + report.abort);
      break;
    }
    if (!tour.WriteFailure().empty()) {
      report.abort = "cannot write the output: " + tour.WriteFailure();
      break;
    }
    tour.BeforeFrame();
    if (tour.Done()) break;
    haveFrame = false;
    const Clock::time_point t0 = Clock::now();
    const double cpu0 = ProcessCpuMs();
    if (!session.Step()) {
      report.abort = engine.QuitRequested() ? "the app quit" : "the window was closed";
      break;
    }
    const double ms = Seconds(Clock::now() - t0) * 1000.0;
    ++report.totalFrames;
    tour.AfterFrame(ms, ProcessCpuMs() - cpu0, frame);
    if (haveFrame && !video && !report.video.empty()) {
      auto opened = VideoWriter::Open(report.video, frame.width, frame.height, fps);
      if (opened) {
        video = std::move(opened).Value();
      } else {
        Log::Error("Cannot write the video: " + opened.Error());
        report.video.clear();
      }
    }
    if (haveFrame && video)
      if (auto written = video->Write(frame); !written) {
        Log::Error("Cannot write the video: " + written.Error());
        video.reset();
        report.video.clear();
        report.abort = "cannot write the output: " + written.Error();
        break;
      }
    if (Clock::now() - lastProgress > std::chrono::seconds(5)) {
      lastProgress = Clock::now();
      SayProgress(tour, report.totalFrames, Seconds(lastProgress - started));
    }
  }
  device.RemoveFrameSink(frameSink);
  if (video)
    if (auto closed = video->Close(); !closed) {
      Log::Error("Cannot finish the video: " + closed.Error());
      report.video.clear();
    }

  std::vector<SheetTile> tiles;
  for (std::size_t i = 0; i < tour.Reports().size(); ++i) {
    const DemoReport& r = tour.Reports()[i];
    tiles.push_back({r.caption, tour.SheetFrames()[i].Empty() ? nullptr : &tour.SheetFrames()[i],
                     r.loaded ? "" : "failed to load"});
  }
  Font* font = nullptr;
  if (auto* ui = engine.Service<UiSystem>()) font = ui->Fonts().Get().get();
  report.contactSheet = (dir / "contact-sheet.png").string();
  if (auto written = WritePng(report.contactSheet, BuildContactSheet(tiles, font)); !written) {
    Log::Error("Cannot write the contact sheet: " + written.Error());
    report.contactSheet.clear();
  }

  driver = nullptr;
  report.demos = tour.Reports();
  for (DemoReport& d : report.demos)
    if (!d.loaded && d.failure.empty()) d.failure = "not reached: " + report.abort;
  report.startupWarnings = tour.StartupWarnings();
  report.startupErrors = tour.StartupErrors();
  report.wallSeconds = Seconds(Clock::now() - started);
  std::vector<const Image8*> sheetFrames;
  for (const Image8& f : tour.SheetFrames()) sheetFrames.push_back(&f);
  if (!WriteText(dir / "report.html", TourReportHtml(report, sheetFrames)))
    Log::Error("Cannot write " + (dir / "report.html").string() + ": " + std::strerror(errno));
  return Finish(report, dir);
}

}  // namespace

void AddTourCommand(CommandLine& commandLine) {
  auto options = std::make_shared<TourOptions>();
  CLI::App& command = commandLine.AddCommand(
      commandLine.Program(), "tour",
      "visit every demo through the carousel; write a video, a contact sheet and a report",
      [options] { return Tour(*options); });
  AddTourOptions(command, *options);
}

}  // namespace kelvaron::app
