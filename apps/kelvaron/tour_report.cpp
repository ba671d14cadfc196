/*
 * Sums up a finished tour from its per-demo records, once as JSON for programs and once as text
 * for people. Both forms take their verdict from TourReport::Ok and their frame times from the
 * DemoReport methods, so they agree on the result. Nothing here changes the report or writes a
 * file; the callers get strings.
 */
#include "tour_report.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace kelvaron::app {
namespace {

std::string Ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ms);
  return text;
}

double Round1(double v) {
  // The cast cuts off the fraction, so adding 0.5 first rounds values of zero or more: 12.36
  // becomes 124.1, then 124, then 12.4.
  return static_cast<double>(static_cast<long long>(v * 10 + 0.5)) / 10;
}

}  // namespace

double DemoReport::MedianMs() const {
  if (frameMs.empty()) return 0;
  // Sorts a copy, which leaves frameMs in the order it was recorded. Times of 10, 30, 20 and 40
  // give (20 + 30) / 2 = 25; with three times the middle one is taken.
  std::vector<double> sorted = frameMs;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double DemoReport::WorstMs() const {
  // max_element returns the end iterator for an empty list, which must not be dereferenced, hence
  // the test.
  return frameMs.empty() ? 0 : *std::max_element(frameMs.begin(), frameMs.end());
}

// Warnings do not count against the tour, but one logged error does, even in a demo that loaded.
// With no demos the result rests on the abort text and the start-up errors alone.
bool TourReport::Ok() const {
  if (!abort.empty() || !startupErrors.empty()) return false;
  return std::all_of(demos.begin(), demos.end(),
                     [](const DemoReport& d) { return d.loaded && d.errors.empty(); });
}

std::string ReportJson(const TourReport& r) {
  using Json = nlohmann::ordered_json;
  // The ordered type keeps keys in the order they are added here, so reordering these lines
  // changes the file's layout.
  Json j;
  j["ok"] = r.Ok();
  j["world"] = r.world;
  j["sensor"] = r.sensor;
  // Two plain numbers in braces become an array, while pairs that start with a string, as in
  // "startup" below, become an object.
  j["screen"] = {r.screenWidth, r.screenHeight};
  j["frameTimeS"] = r.frameTimeS;
  j["frames"] = r.totalFrames;
  j["wallSeconds"] = Round1(r.wallSeconds);
  j["video"] = r.video;
  j["contactSheet"] = r.contactSheet;
  if (!r.abort.empty()) j["abort"] = r.abort;
  j["startup"] = {{"warnings", r.startupWarnings}, {"errors", r.startupErrors}};
  Json demos = Json::array();
  for (const DemoReport& d : r.demos) {
    Json e;
    e["name"] = d.name;
    e["caption"] = d.caption;
    e["file"] = d.file;
    e["loaded"] = d.loaded;
    if (!d.loaded) e["failure"] = d.failure;
    e["secondsToLoad"] = Round1(d.secondsToLoad);
    e["visitFrames"] = d.visitFrames;
    e["frames"] = d.frames;
    e["frameTimeMs"] = {{"median", Round1(d.MedianMs())}, {"worst", Round1(d.WorstMs())}};
    e["cpuMsPerFrame"] = Round1(d.CpuMsPerFrame());
    e["controls"] = d.controls;
    e["captures"] = d.captures;
    e["sheet"] = d.sheet;
    // A negative share leaves the whole entry out, so a reader must not expect it for each demo.
    if (d.effectShare >= 0)
      e["effect"] = {{"share", d.effectShare}, {"least", d.effectLeast}, {"most", d.effectMost}};
    e["warnings"] = d.warnings;
    e["errors"] = d.errors;
    demos.push_back(std::move(e));
  }
  j["demos"] = std::move(demos);
  // Messages quote file bytes (a Latin-1 caption, say): bytes that are not UTF-8 are replaced,
  // so the report is always valid JSON.
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string ReportText(const TourReport& r) {
  std::string out;
  char line[512];
  // The error total covers start-up and demos: 2 at start-up plus 1 and 3 in two demos gives 6.
  int loaded = 0, errors = static_cast<int>(r.startupErrors.size());
  for (const DemoReport& d : r.demos) {
    loaded += d.loaded;
    errors += static_cast<int>(d.errors.size());
  }
  std::snprintf(line, sizeof line,
                "Tour of %zu %s on \"%s\" with sensor profile \"%s\" at %dx%d: %d loaded, %d "
                "failed, %d errors logged, %d frames in %.0f s\n",
                r.demos.size(), r.demos.size() == 1 ? "demo" : "demos", r.world.c_str(),
                r.sensor.c_str(),
                r.screenWidth, r.screenHeight, loaded, static_cast<int>(r.demos.size()) - loaded,
                errors, r.totalFrames, r.wallSeconds);
  out += line;
  // Messages of any length are added to the string directly, since text that goes through the line
  // buffer is cut at 511 characters.
  if (!r.abort.empty()) out += "  stopped early: " + r.abort + "\n";
  auto list = [&out](const char* kind, const std::vector<std::string>& items) {
    for (const std::string& s : items) out += std::string("      ") + kind + ": " + s + "\n";
  };
  if (!r.startupWarnings.empty() || !r.startupErrors.empty()) {
    out += "  start-up\n";
    list("error", r.startupErrors);
    list("warning", r.startupWarnings);
  }
  // The longest caption sets the column: beside "Depth Map", "Sky" is padded to 9 characters. It
  // is never narrower than 4.
  std::size_t width = 4;
  for (const DemoReport& d : r.demos) width = std::max(width, d.caption.size());
  for (const DemoReport& d : r.demos) {
    // The strings from Ms are temporaries, but they last until the snprintf call has ended, so
    // their pointers stay valid for it.
    if (d.loaded)
      std::snprintf(line, sizeof line,
                    "  %-*s  loaded in %4.1f s  %5d frames  median %s ms  worst %s ms  %zu "
                    "warnings  %zu errors\n",
                    static_cast<int>(width), d.caption.c_str(), d.secondsToLoad, d.frames,
                    Ms(d.MedianMs()).c_str(), Ms(d.WorstMs()).c_str(), d.warnings.size(),
                    d.errors.size());
    else
      std::snprintf(line, sizeof line,
                    "  %-*s  FAILED (%zu warnings, %zu errors): ", static_cast<int>(width),
                    d.caption.c_str(), d.warnings.size(), d.errors.size());
    out += line;
    // The row of a failed demo ends without a line break, so its reason completes the line here.
    if (!d.loaded) out += d.failure + "\n";
    list("error", d.errors);
    list("warning", d.warnings);
  }
  if (!r.video.empty()) out += "  video: " + r.video + "\n";
  if (!r.contactSheet.empty()) out += "  contact sheet: " + r.contactSheet + "\n";
  out += r.Ok() ? "Tour passed\n" : "Tour FAILED\n";
  return out;
}

}  // namespace kelvaron::app
