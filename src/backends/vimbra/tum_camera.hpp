#pragma once
// The intrinsics of a TUM RGB-D sequence's camera, and why they are the ones used.
//
// In order of precedence:
// - a choice given outright (`--camera`): "fr1", "fr2", "fr3" (or "freiburg1" ...) for the
//   benchmark's calibrated Kinects, or a file: JSON {"fx", "fy", "cx", "cy", "distortion": [..]}
//   or text with "fx fy cx cy [d0 .. d4]" on one line, or "name: value" lines (fx, fy, cx, cy,
//   k1, k2, p1, p2, k3, optionally prefixed "Camera.");
// - a `camera.json` in the sequence folder (what `dataset export --format tum` writes);
// - the sequence folder's own name (never its parents'): a word "freiburgN" or "frN" in it, words
//   split at '_', '-', '.' and spaces ("rgbd_dataset_freiburg3_long_office", "fr1-desk");
// - otherwise the common 525-pixel defaults, with a warning that says how to choose.
// Intrinsics are pixels of the colour image, rows from the top, whole-numbered pixel centres.
// Distortion is kept as given (k1 k2 p1 p2 k3) and recorded, but not applied: the images are used
// as they are, as TUM's own tools use them.
#include <string>
#include <vector>

#include "core/result.hpp"

namespace kelvaron::vimbra {

struct TumCamera {
  std::string name = "default";  // "freiburg1".."freiburg3", "default", or the file's path
  float fx = 525.0f, fy = 525.0f, cx = 319.5f, cy = 239.5f;
  std::vector<float> distortion;
  bool calibrated = false;  // a measured calibration, not the defaults
  bool warn = false;        // the choice is a guess the user should confirm
  std::string reason;       // why these: "from the folder's name \"...\"", "given by --camera fr3"
};

// The benchmark camera a name stands for ("fr3", "freiburg3"); fails for any other name.
Result<TumCamera> FreiburgCamera(const std::string& name);
// Intrinsics from a file (JSON or text, see above). Errors name the file and the line or field.
Result<TumCamera> ReadTumCameraFile(const std::string& path);
// The camera for a sequence folder, by the precedence above; `choice` empty when none was given.
Result<TumCamera> ChooseTumCamera(const std::string& folder, const std::string& choice);
// One line for people: "freiburg3 (fx 535.4, fy 539.2, cx 320.1, cy 247.6), from ...".
std::string DescribeTumCamera(const TumCamera& camera);

}  // namespace kelvaron::vimbra
