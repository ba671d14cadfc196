/*
 * Settles which pinhole intrinsics a recording gets and keeps a sentence saying why.
 * ChooseTumCamera tries the explicit choice, then the folder's camera.json, then the words of the
 * folder's name, and stops at the first source that applies; a source that applies but cannot be
 * read is an error, not a reason to try the next. Files go through ReadTumCameraFile to a JSON or
 * a text parser, and both end in FromValues, so the range checks are the same for either format.
 * Built-in calibrations come from FreiburgCamera, which shares its name matching with the folder
 * search.
 */
#include "backends/vimbra/tum_camera.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/file_read.hpp"

namespace kelvaron::vimbra {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxCameraFileBytes = 64 * 1024;

std::string Lower(std::string s) {
  // The cast matters because std::tolower is undefined for negative values, which a plain char
  // holds for non-ASCII bytes on platforms where it is signed.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// 1, 2 or 3 for "fr3" or "freiburg3" (any case); 0 for anything else.
int FreiburgNumber(const std::string& word) {
  const std::string w = Lower(word);
  for (const char* prefix : {"freiburg", "fr"}) {
    const std::string p(prefix);
    // The length must be exactly the prefix plus one digit, so "fr3" gives 3 while "fr33", "fr4"
    // and "fr" give 0. This strictness lets folder words be tested without false matches.
    if (w.size() == p.size() + 1 && w.compare(0, p.size(), p) == 0 && w.back() >= '1' && w.back() <= '3')
      return w.back() - '0';
  }
  return 0;
}

std::vector<std::string> NameWords(const std::string& name) {
  std::vector<std::string> words(1);
  for (char c : name) {
    if (c == '_' || c == '-' || c == '.' || c == ' ') {
      // A new word starts only when the last one has content, so "fr1--desk" gives "fr1" and
      // "desk". A trailing separator can leave one empty word at the end, which FreiburgNumber
      // answers with 0.
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  return words;
}

// The folder's own name, also for "." or a trailing separator.
std::string FolderName(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(folder), ec).lexically_normal();
  // After normalising, "." or a trailing separator leaves a path that ends in a separator and has
  // an empty filename, so the name is taken from one step up.
  if (p.filename().empty()) p = p.parent_path();
  return p.filename().string();
}

Result<float> Checked(const std::string& where, const std::string& field, double value, double low,
                      double high) {
  // NaN would pass both comparisons, hence the separate finiteness test. The bounds are inclusive,
  // and the message prints them as whole numbers, so callers should pass whole bounds.
  if (!std::isfinite(value) || value < low || value > high) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return Fail(where + ": " + field + " must lie in " + std::to_string(int(low)) + ".." +
                std::to_string(int(high)) + ", got " + text);
  }
  return float(value);
}

// Fills fx..cy from the values by name; `where(name)` says where a value came from in messages.
template <typename Where>
Result<TumCamera> FromValues(const std::string& path, const std::map<std::string, double>& values,
                             std::vector<double> distortion, Where where) {
  TumCamera c;
  c.name = path;
  c.calibrated = true;
  float* fields[] = {&c.fx, &c.fy, &c.cx, &c.cy};
  const char* names[] = {"fx", "fy", "cx", "cy"};
  for (int i = 0; i < 4; ++i) {
    auto it = values.find(names[i]);
    if (it == values.end()) return Fail(path + ": no " + names[i] + " (a camera file gives fx, fy, cx and cy)");
    const bool focal = i < 2;
    // Focal lengths must be at least 1 pixel, which rules out zero and negative values; the centre
    // may lie outside the image, so it can be negative.
    auto v = Checked(where(names[i]), names[i], it->second, focal ? 1.0 : -100000.0, 100000.0);
    if (!v) return Fail(v.Error());
    *fields[i] = *v;
  }
  if (distortion.size() > 5) return Fail(where("distortion") + ": at most 5 distortion coefficients (k1 k2 p1 p2 k3), got " + std::to_string(distortion.size()));
  for (double d : distortion) {
    auto v = Checked(where("distortion"), "distortion", d, -1000.0, 1000.0);
    if (!v) return Fail(v.Error());
    c.distortion.push_back(*v);
  }
  c.reason = "from " + path;
  return c;
}

Result<TumCamera> FromJson(const std::string& path, const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    return Fail(path + ": not JSON: " + e.what());
  }
  if (!j.is_object()) return Fail(path + ": / expected an object with fx, fy, cx, cy, got " + j.dump().substr(0, 40));
  std::map<std::string, double> values;
  for (const char* name : {"fx", "fy", "cx", "cy"}) {
    // A missing field is passed over here because FromValues reports it, with the same message as
    // for text files.
    if (!j.contains(name)) continue;
    if (!j[name].is_number()) return Fail(path + ": /" + name + ": expected a number, got " + j[name].dump());
    values[name] = j[name].get<double>();
  }
  std::vector<double> distortion;
  if (j.contains("distortion")) {
    const auto& d = j["distortion"];
    if (!d.is_array()) return Fail(path + ": /distortion: expected an array of numbers, got " + d.dump());
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (!d[i].is_number()) return Fail(path + ": /distortion/" + std::to_string(i) + ": expected a number, got " + d[i].dump());
      distortion.push_back(d[i].get<double>());
    }
  }
  return FromValues(path, values, distortion, [&](const std::string& field) { return path + ": /" + field; });
}

bool ParseNumber(const std::string& word, double& out) {
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  // The whole word must be consumed, so "525px" fails although strtod reads 525 from it. "nan" and
  // "inf" do pass here and are refused later by Checked.
  return !word.empty() && end == word.c_str() + word.size();
}

// "fx fy cx cy [d0..d4]" on a line, or "name: value" lines.
Result<TumCamera> FromText(const std::string& path, const std::string& text) {
  static const std::map<std::string, int> kDistortion = {{"k1", 0}, {"k2", 1}, {"p1", 2}, {"p2", 3}, {"k3", 4},
                                                         {"d0", 0}, {"d1", 1}, {"d2", 2}, {"d3", 3}, {"d4", 4}};
  std::map<std::string, double> values;
  std::map<std::string, int> lines;
  std::vector<double> distortion;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Cutting at '#' first means a colon inside a comment cannot turn a line of plain numbers into
    // a "name: value" line.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::string at = path + ":" + std::to_string(number);
    if (const auto colon = line.find(':'); colon != std::string::npos) {
      std::string key = Lower(line.substr(0, colon)), value = line.substr(colon + 1);
      key.erase(0, key.find_first_not_of(" \t"));
      key.erase(key.find_last_not_of(" \t\r") + 1);
      // The key is already lower case, so this also strips "Camera." as in "Camera.fx: 535.4",
      // leaving "fx".
      if (key.rfind("camera.", 0) == 0) key = key.substr(7);
      std::istringstream v(value);
      std::string word;
      v >> word;
      const bool known = key == "fx" || key == "fy" || key == "cx" || key == "cy" || kDistortion.count(key);
      if (!known) continue;  // other settings of a camera file (size, rate) are not needed
      double _number = 0;
      if (!ParseNumber(word, _number)) return Fail(at + ": " + key + ": expected a number, got \"" + word + "\"");
      if (kDistortion.count(key)) {
        const std::size_t k = std::size_t(kDistortion.at(key));
        // Coefficients may come in any order and with gaps, which read as zero: a file giving only
        // p1 (index 2) yields {0, 0, p1}. Both the k/p names and d0 to d4 map to the same slots.
        if (distortion.size() <= k) distortion.resize(k + 1, 0.0);
        distortion[k] = _number;
      } else {
        values[key] = _number;
        lines[key] = number;
      }
      continue;
    }
    std::istringstream split(line);
    std::vector<double> numbers;
    for (std::string word; split >> word;) {
      double n = 0;
      if (!ParseNumber(word, n)) return Fail(at + ": expected numbers \"fx fy cx cy [d0 .. d4]\", got \"" + word + "\"");
      numbers.push_back(n);
    }
    if (numbers.empty()) continue;
    if (numbers.size() < 4 || numbers.size() > 9)
      return Fail(at + ": expected \"fx fy cx cy [d0 .. d4]\" (4 to 9 numbers), got " + std::to_string(numbers.size()));
    const char* names[] = {"fx", "fy", "cx", "cy"};
    for (int i = 0; i < 4; ++i) values[names[i]] = numbers[std::size_t(i)], lines[names[i]] = number;
    // A row of numbers replaces the whole distortion list, including coefficients named on earlier
    // lines; with exactly four numbers the list becomes empty. Where a file repeats a value, the
    // last line wins.
    distortion.assign(numbers.begin() + 4, numbers.end());
  }
  return FromValues(path, values, distortion, [&](const std::string& field) {
    // Only fx, fy, cx and cy have a line recorded, so a distortion error names the file alone.
    auto it = lines.find(field);
    return it == lines.end() ? path : path + ":" + std::to_string(it->second);
  });
}

}  // namespace

// Works for the names FreiburgNumber accepts, in either spelling and any case, and stores the long
// form as the camera's name. Distortion follows the order k1 k2 p1 p2 k3; the third camera keeps
// five explicit zeros instead of an empty list.
Result<TumCamera> FreiburgCamera(const std::string& name) {
  TumCamera c;
  c.calibrated = true;
  switch (FreiburgNumber(name)) {
    case 1: c.fx = 517.3f, c.fy = 516.5f, c.cx = 318.6f, c.cy = 255.3f;
            c.distortion = {0.2624f, -0.9531f, -0.0054f, 0.0026f, 1.1633f}; break;
    case 2: c.fx = 520.9f, c.fy = 521.0f, c.cx = 325.1f, c.cy = 249.7f;
            c.distortion = {0.2312f, -0.7849f, -0.0033f, -0.0001f, 0.9172f}; break;
    case 3: c.fx = 535.4f, c.fy = 539.2f, c.cx = 320.1f, c.cy = 247.6f;
            c.distortion = {0, 0, 0, 0, 0}; break;
    default: return Fail("\"" + name + "\" is not a TUM camera: give fr1, fr2 or fr3, or a camera file");
  }
  c.name = "freiburg" + std::to_string(FreiburgNumber(name));
  return c;
}

Result<TumCamera> ReadTumCameraFile(const std::string& path) {
  auto text = ReadRegularFile(path, kMaxCameraFileBytes);
  if (!text) return Fail(text.Error());
  const std::size_t first = text->find_first_not_of(" \t\r\n");
  // The first character that is not white space picks the parser. An empty file goes to the text
  // parser and fails there for want of fx.
  if (first != std::string::npos && (*text)[first] == '{') return FromJson(path, *text);
  return FromText(path, *text);
}

Result<TumCamera> ChooseTumCamera(const std::string& folder, const std::string& choice) {
  if (!choice.empty()) {
    if (FreiburgNumber(choice)) {
      auto c = FreiburgCamera(choice);
      // No check of the result is needed: a non-zero FreiburgNumber means FreiburgCamera has a
      // case for it.
      c->reason = "given by --camera " + choice;
      return c;
    }
    if (!fs::exists(choice))
      return Fail("--camera " + choice + ": neither fr1, fr2, fr3 nor a camera file");
    auto c = ReadTumCameraFile(choice);
    if (c) c->reason = "from " + choice + ", given by --camera";
    return c;
  }
  const fs::path own = fs::path(folder) / "camera.json";
  if (fs::exists(own)) {
    auto c = ReadTumCameraFile(own.string());
    // Replaces the path-based reason set by FromValues; the path itself remains in the camera's
    // name.
    if (c) c->reason = "from the folder's camera.json";
    return c;
  }
  const std::string name = FolderName(folder);
  int found = 0;
  for (const std::string& word : NameWords(name)) {
    const int n = FreiburgNumber(word);
    // Repeating the same camera is fine, so "freiburg1_fr1" gives 1, but "fr1_fr2" is ambiguous.
    if (n && found && n != found) {
      TumCamera c;
      c.warn = true;
      c.reason = "the folder's name \"" + name + "\" names two freiburg cameras; give --camera fr1|fr2|fr3|FILE";
      return c;
    }
    if (n) found = n;
  }
  if (found) {
    auto c = FreiburgCamera("fr" + std::to_string(found));
    c->reason = "from the folder's name \"" + name + "\"";
    return c;
  }
  TumCamera c;
  // Not knowing the camera is still a success: the struct's default intrinsics are returned with
  // calibrated false and warn set, so the caller has to look at warn to tell the user.
  c.warn = true;
  c.reason = "the folder's name \"" + name + "\" names no freiburg camera; give --camera fr1|fr2|fr3|FILE";
  return c;
}

std::string DescribeTumCamera(const TumCamera& c) {
  char text[160];
  std::snprintf(text, sizeof text, "%s (fx %.2f, fy %.2f, cx %.2f, cy %.2f)", c.calibrated ? c.name.c_str() : "the common defaults",
                double(c.fx), double(c.fy), double(c.cx), double(c.cy));
  return std::string(text) + ", " + c.reason;
}

}  // namespace kelvaron::vimbra
