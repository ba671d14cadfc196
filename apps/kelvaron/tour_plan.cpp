/*
 * Turns the optional tour section of each demo's scene file into a TourStop. Keys are checked
 * first, then the effect, the stay, the events with their aims, and last the sheet, which must
 * name a capture among those events. Reading stops at the first mistake, which is put in the
 * stop's error, and the stop is still returned. Slug gives the form in which names are compared.
 */
#include "tour_plan.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ui/demo_catalog.hpp"

namespace kelvaron::app {

std::string Slug(const std::string& text) {
  std::string out;
  // The unsigned type matters: isalnum and tolower are undefined for negative char values, which
  // bytes above 127 can be. "Depth  Map!" becomes "depth-map": the second space adds no dash, and
  // the one from "!" is trimmed below.
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  // Text without a letter or digit still gives a usable file name.
  return out.empty() ? "demo" : out;
}

// A demo's own share of the tour, far beyond what any demo needs.
constexpr long long kMaxStopFrames = 100000;

bool Names(const TourStop& stop, const std::string& wanted) {
  const std::string slug = Slug(wanted);
  // The stem drops the extension, so a scene file is named without it: "depth_map" matches
  // depth_map.json, "depth_map.json" does not.
  return !slug.empty() && (slug == stop.slug || slug == Slug(stop.file.stem().string()));
}

TourStop ReadTourStop(const std::string& name, const std::string& caption,
                      const std::filesystem::path& file) {
  using Json = nlohmann::json;
  TourStop stop;
  stop.name = name;
  stop.caption = caption;
  stop.file = file;
  stop.slug = Slug(name);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, bad JSON gives a discarded value, which is not an object. A file that
  // cannot be opened reads as empty text and ends the same way.
  Json scene = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  // A file that is not a scene at all fails to load; its tour section does not matter then.
  if (!scene.is_object() || !scene.contains("tour")) return stop;
  // Set before the checks, so a section with a mistake still counts as present.
  stop.hasSection = true;
  const std::string where = file.string() + ": /tour";
  const Json& section = scene["tour"];
  if (!section.is_object()) {
    stop.error = where + ": expected an object";
    return stop;
  }
  // A misspelt key is reported rather than silently ignored.
  for (auto it = section.begin(); it != section.end(); ++it)
    if (it.key() != "frames" && it.key() != "events" && it.key() != "sheet" &&
        it.key() != "effect") {
      stop.error = where + ": unknown key \"" + it.key() + "\"";
      return stop;
    }
  if (std::string wrong = ReadEffectCheck(section, where, stop.effect); !wrong.empty()) {
    stop.error = wrong;
    return stop;
  }
  if (section.contains("frames")) {
    // The type test comes first because get would throw on a string. An unsigned value too big for
    // long long turns negative and is refused too; the upper limit also makes the cast to int fit.
    if (!section["frames"].is_number_integer() || section["frames"].get<long long>() < 0 ||
        section["frames"].get<long long>() > kMaxStopFrames) {
      stop.error = where + "/frames: expected a number of frames from 0 to " +
                   std::to_string(kMaxStopFrames);
      return stop;
    }
    stop.frames = static_cast<int>(section["frames"].get<long long>());
  }
  if (section.contains("events")) {
    Json events = section["events"];
    if (!events.is_array()) {
      stop.error = where + "/events: expected a list of input script events";
      return stop;
    }
    // One event per line after the opening one, so that a message's line number minus one is
    // the event's place in the list, counted from 1.
    stop.aims.resize(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
      if (std::string wrong = TakeTourAim(events[i], where + "/events/" + std::to_string(i),
                                          stop.aims[i]);
          !wrong.empty()) {
        stop.error = wrong;
        // Events and aims belong together by index, so neither is kept without the other.
        stop.aims.clear();
        return stop;
      }
    std::string listed = "{\"events\": [\n";
    // Without indentation dump writes no line breaks, and those inside strings are escaped, so
    // each event stays on one line.
    for (std::size_t i = 0; i < events.size(); ++i)
      listed += events[i].dump(-1, ' ', false, Json::error_handler_t::replace) +
                (i + 1 < events.size() ? ",\n" : "\n");
    listed += "]}";
    auto script = ParseInputScript(listed, where + "/events");
    if (!script) {
      stop.error = script.Error();
      stop.aims.clear();
      return stop;
    }
    stop.events = std::move(script.Value().actions);
    for (ScriptAction& a : stop.events) a.source = script->path;
  }
  if (section.contains("sheet")) {
    const Json& sheet = section["sheet"];
    // Names are compared as slugs, so "Placed View" finds the capture "placed-view". Without
    // events nothing matches, and any sheet is refused.
    const bool captured =
        sheet.is_string() &&
        std::any_of(stop.events.begin(), stop.events.end(), [&](const ScriptAction& a) {
          return a.kind == ScriptActionKind::Capture &&
                 Slug(a.target) == Slug(sheet.get<std::string>());
        });
    if (!captured) {
      stop.error = where + "/sheet: expected the name of one of the section's captures";
      stop.events.clear();
      stop.aims.clear();
      return stop;
    }
    stop.sheet = sheet.get<std::string>();
  }
  return stop;
}

std::vector<TourStop> ReadTourStops(const DemoCatalog& catalog) {
  std::vector<TourStop> stops;
  for (std::size_t i = 0; i < catalog.Demos().size(); ++i) {
    const DemoCatalog::Demo& d = catalog.Demos()[i];
    stops.push_back(ReadTourStop(d.name, d.caption, d.file));
    // The place is stored in the stop, so it stays right even if the list is shortened later.
    stops.back().item = i;
  }
  return stops;
}

}  // namespace kelvaron::app
