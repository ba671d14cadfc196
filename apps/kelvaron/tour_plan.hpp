#pragma once
// What the tour does in each demo: read from the optional "tour" section at the top level of the
// demo's scene file (the scene loader ignores it):
//
//   "tour": {
//     "frames": 120,   // optional: frames to stay once loaded, at least (--frames-per-demo too)
//     "events": [      // input script events; frames and times count from the load
//       { "frame": 20, "press": "PlaceButton" },
//       { "frame": 40, "tap": { "uv": [0.5, 0.4] } },
//       { "frame": 60, "capture": "placed" } ] }
//
// Events may aim and wait (tour_targets.hpp); "effect" says how to check that the demo's effect
// shows in its sheet frame (effect_share.hpp). Without a section the tour switches each of the
// demo's toggles off and back on.
#include <filesystem>
#include <string>
#include <vector>

#include "backends/desktop/input_script.hpp"
#include "effect_share.hpp"
#include "tour_targets.hpp"

namespace kelvaron {
class DemoCatalog;
}

namespace kelvaron::app {

struct TourStop {
  std::string name;     // the scene's name, as the carousel's button loads it
  std::string caption;  // the carousel's caption
  std::filesystem::path file;
  std::string slug;  // the name as a file name
  std::size_t item = 0;  // its place on the carousel
  bool hasSection = false;
  int frames = 0;  // least stay the section asks for
  std::vector<ScriptAction> events;
  std::vector<TourAim> aims;  // one per event: what it aims at or waits for (see tour_targets.hpp)
  std::string sheet;  // the capture the contact sheet shows (empty: the last frame)
  EffectCheck effect;  // how to tell that the effect shows in the sheet's frame
  std::string error;  // a section that cannot be read: reported, and the demo runs without it
};

// The stop for a demo's scene file.
TourStop ReadTourStop(const std::string& name, const std::string& caption,
                      const std::filesystem::path& file);
// A stop for every demo on the carousel, in its order.
std::vector<TourStop> ReadTourStops(const DemoCatalog& catalog);
// Whether WANTED names this stop: its name or its scene file's name, ignoring case and spacing
// ("depth map", "Depth-Map" and "depth_map" all name "Depth Map").
bool Names(const TourStop& stop, const std::string& wanted);
// Lower-case letters and digits, with single '-' between runs of them ("Depth Map" -> "depth-map").
std::string Slug(const std::string& text);

}  // namespace kelvaron::app
