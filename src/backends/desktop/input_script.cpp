/*
 * Turns JSON text into a checked list of timed actions, or into one message that names file and
 * line. The text is parsed twice: once into a tree, and once as a stream of events that notes the
 * line of each opening brace. AssignLines walks the tree in the same order to pair its objects
 * with those lines. Reader then checks keys, types and ranges, fills in the actions and throws
 * ScriptError at the first problem, which ParseInputScript turns into a failed Result.
 */
#include "backends/desktop/input_script.hpp"

#include <filesystem>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "core/file_read.hpp"
#include "engine/json_file.hpp"

namespace kelvaron {

namespace {

using Json = nlohmann::ordered_json;

// Bounds on what a script may ask for, far beyond any real run, so that no count in a script
// overflows or makes the player hold more than a few steps.
constexpr long long kMaxFrame = 1'000'000'000;
// Whole checks the count against this bound before it is cast to int, so the cast loses nothing.
constexpr long long kMaxDragFrames = 1'000'000;
constexpr long long kMaxFinger = 255;
constexpr int kMaxScreen = 16384;
// 16 shifted left by 20 bits is 16,777,216 bytes, the limit LoadInputScript passes when it reads
// the file.
constexpr std::size_t kMaxScriptBytes = std::size_t(16) << 20;

// Thrown within Reader and caught in ParseInputScript, which puts the path in front. A line of 0
// means that none was recorded for the object.
struct ScriptError {
  int line;
  std::string message;
};

// An input iterator over the text that publishes how far the parser has read, so that the SAX
// pass below can tell on which line each object starts.
struct TrackingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* p = nullptr;
  // Points at a pointer the caller owns, so copies of the iterator made by the parser still
  // publish to the same place.
  const char** cursor = nullptr;
  reference operator*() const { return *p; }
  TrackingIterator& operator++() {
    // The position is published after the step, so the cursor stands one past the last character
    // read. LineNow counts on that.
    ++p;
    *cursor = p;
    return *this;
  }
  // Goes through the prefix form so that this way of advancing publishes the position too.
  TrackingIterator operator++(int) {
    TrackingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const TrackingIterator& o) const { return p == o.p; }
  bool operator!=(const TrackingIterator& o) const { return p != o.p; }
};

// Records the line of every object's opening brace, in document order.
struct ObjectLines : nlohmann::json_sax<Json> {
  const char* begin;
  const char* const* cursor;
  // Text before this point has already been searched for newlines. Keeping it between calls means
  // the text is scanned once, however many objects it holds.
  const char* counted;
  int line = 1;
  std::vector<int> lines;

  ObjectLines(const char* b, const char* const* c) : begin(b), cursor(c), counted(b) {}
  int LineNow() {
    // The parser has just read the brace, so it sits one character before the cursor.
    const char* brace = *cursor > begin ? *cursor - 1 : begin;
    for (; counted < brace; ++counted)
      if (*counted == '\n') ++line;
    return line;
  }
  bool start_object(std::size_t) override {
    lines.push_back(LineNow());
    return true;
  }
  // The other values need no line of their own. Returning true keeps the parser going; false would
  // end the pass and leave later objects without lines.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

// Visits a parent before its children and members in their stored order, the order in which the
// opening braces appear. This needs ordered_json: for {"b": {}, "a": {}} a tree sorted by key
// would give b's line to a. The index `next` is shared by the whole recursion and moves on by one
// per object.
void AssignLines(const Json& j, const std::vector<int>& lines, std::size_t& next,
                 std::map<const Json*, int>& out) {
  if (j.is_object()) {
    // With fewer lines than objects, the rest get 0 instead of a read past the end.
    out[&j] = next < lines.size() ? lines[next] : 0;
    ++next;
    for (const auto& item : j.items()) AssignLines(item.value(), lines, next, out);
  } else if (j.is_array()) {
    for (const auto& item : j) AssignLines(item, lines, next, out);
  }
}

// Checks the tree from the top down: Read takes the root, Event the timing and the choice of
// action, ReadAction the action's own fields. The map is keyed by node address, so Read must be
// given the very tree the lines were assigned from, not a copy. Helpers take an `owner` because
// only objects have lines; an error in a number, string or array is reported at the object around
// it.
class Reader {
 public:
  explicit Reader(std::map<const Json*, int> lines) : _lines(std::move(lines)) {}

  InputScript Read(const Json& root, const std::string& path) {
    InputScript script;
    script.path = path;
    if (!root.is_object()) throw ScriptError{1, "a script is an object with a list of \"events\""};
    Keys(root, {"screen", "events"});
    if (root.contains("screen")) {
      Vec2 s = Point(root, root["screen"], "screen");
      // Checked as floats before the cast to int. A fraction passes and is cut off, so 1080.5
      // becomes 1080.
      if (s.x < 1 || s.y < 1 || s.x > kMaxScreen || s.y > kMaxScreen)
        throw ScriptError{Line(root), "\"screen\" needs a size from 1 to " +
                                          std::to_string(kMaxScreen) + " pixels"};
      script.screenSize = Vec2i(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    if (!root.contains("events") || !root["events"].is_array())
      throw ScriptError{Line(root), "a script needs a list of \"events\""};
    // The root's line is passed along for list entries that are not objects and so have no line.
    for (const Json& e : root["events"]) script.actions.push_back(Event(e, Line(root)));
    return script;
  }

 private:
  int Line(const Json& j) const {
    auto it = _lines.find(&j);
    return it == _lines.end() ? 0 : it->second;
  }

  // Refusing unknown keys keeps a misspelt optional one from quietly falling back to its default:
  // "frame" in place of "frames" inside a drag is an error, not a drag of one frame.
  void Keys(const Json& j, std::initializer_list<const char*> allowed) {
    for (const auto& item : j.items()) {
      bool ok = false;
      for (const char* k : allowed) ok = ok || item.key() == k;
      if (!ok) throw ScriptError{Line(j), "unknown key \"" + item.key() + "\""};
    }
  }

  Vec2 Point(const Json& owner, const Json& j, const std::string& what) {
    Vec2 p;
    if (!j.is_array() || j.size() != 2 || !json::ReadFloat(j[0], p.x) ||
        !json::ReadFloat(j[1], p.y))
      throw ScriptError{Line(owner), "\"" + what + "\" needs two numbers [x, y]"};
    return p;
  }

  // A whole number in lo..hi; anything else (a fraction, a number past the range) is an error.
  long long Whole(const Json& owner, const Json& j, long long lo, long long hi,
                  const std::string& what) {
    // Unsigned values past the signed range would read as negative numbers.
    const bool fits = j.is_number_integer() &&
                      !(j.is_number_unsigned() && j.get<unsigned long long>() > 1ull << 62) &&
                      j.get<long long>() >= lo && j.get<long long>() <= hi;
    // The type counts as well as the value: 5.0 is stored as a float and is refused, though it is
    // whole.
    if (!fits)
      throw ScriptError{Line(owner), "\"" + what + "\" needs a whole number from " +
                                         std::to_string(lo) + " to " + std::to_string(hi) +
                                         ", got " + json::Describe(j)};
    return j.get<long long>();
  }

  std::string String(const Json& owner, const char* key) {
    // Indexing a const object requires the key to exist. The callers pass the action's own key,
    // which Event has already found.
    const Json& j = owner[key];
    if (!j.is_string() || j.get<std::string>().empty())
      throw ScriptError{Line(owner), std::string("\"") + key + "\" needs a name"};
    return j.get<std::string>();
  }

  // A position as "position" (pixels) or "uv" (fractions of the screen).
  void Position(const Json& owner, ScriptTouch& t, const char* pixels, const char* uv,
                bool required) {
    bool hasPixels = owner.contains(pixels), hasUv = owner.contains(uv);
    if (hasPixels && hasUv)
      throw ScriptError{Line(owner),
                        std::string("give \"") + pixels + "\" or \"" + uv + "\", not both"};
    // Recorded even when neither key is given, so that the player can tell "stay where you are"
    // from a position of (0, 0).
    t.hasPosition = hasPixels || hasUv;
    if (!t.hasPosition) {
      if (required)
        throw ScriptError{Line(owner), std::string("needs \"") + pixels + "\" or \"" + uv + "\""};
      return;
    }
    // A fraction is kept as it is and turned into pixels only during play, when the screen's size
    // is known.
    t.uv = hasUv;
    t.position = Point(owner, owner[hasUv ? uv : pixels], hasUv ? uv : pixels);
  }

  // Leaving out "finger" means finger 0, so scripts with one finger need not name it.
  int Finger(const Json& owner) {
    if (!owner.contains("finger")) return 0;
    return static_cast<int>(Whole(owner, owner["finger"], 0, kMaxFinger, "finger"));
  }

  ScriptTouch Touch(const Json& j, int fallbackLine) {
    if (!j.is_object()) throw ScriptError{fallbackLine, "a touch is an object"};
    Keys(j, {"finger", "phase", "position", "uv"});
    ScriptTouch t;
    t.finger = Finger(j);
    // Both spellings of cancelled are accepted and give the same phase.
    static const std::map<std::string, TouchPhase> kPhases = {
        {"began", TouchPhase::Began},           {"moved", TouchPhase::Moved},
        {"stationary", TouchPhase::Stationary}, {"ended", TouchPhase::Ended},
        {"cancelled", TouchPhase::Canceled},    {"canceled", TouchPhase::Canceled}};
    if (!j.contains("phase") || !j["phase"].is_string() ||
        !kPhases.count(j["phase"].get<std::string>()))
      throw ScriptError{Line(j),
                        "a touch needs a \"phase\": began, moved, stationary, ended or cancelled"};
    t.phase = kPhases.at(j["phase"].get<std::string>());
    // A finger that begins or moves needs a place. The other phases can leave it out and keep the
    // finger's last one.
    bool needsPosition = t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved;
    Position(j, t, "position", "uv", needsPosition);
    return t;
  }

  // Reads when the event fires and finds its single action, then leaves the fields to ReadAction.
  // `fallbackLine` serves only when the entry is not an object.
  ScriptAction Event(const Json& e, int fallbackLine) {
    if (!e.is_object()) throw ScriptError{fallbackLine, "an event is an object"};
    ScriptAction a;
    a.line = Line(e);
    // Equal answers mean both keys or neither, and both cases are errors. Past this check exactly
    // one of `frame` and `time` is set, which the player's Due relies on.
    if (e.contains("frame") == e.contains("time"))
      throw ScriptError{a.line, "an event needs either a \"frame\" or a \"time\""};
    if (e.contains("frame")) {
      a.frame = Whole(e, e["frame"], 1, kMaxFrame, "frame");
    } else {
      // Time may start at 0, whereas frames are counted from 1. The upper bound is the same number
      // for both.
      if (!e["time"].is_number() || !(e["time"].get<double>() >= 0) ||
          e["time"].get<double>() > double(kMaxFrame))
        throw ScriptError{a.line, "\"time\" needs seconds from 0"};
      a.time = e["time"].get<double>();
    }
    static const char* kActions[] = {"touch",
                                     "tap",
                                     "drag",
                                     "key",
                                     "press",
                                     "hold",
                                     "slider",
                                     "toggle",
                                     "screenOrientation",
                                     "deviceOrientation",
                                     "capture",
                                     "quit"};
    std::string action;
    // The search goes on after a match so that a second action is noticed. With "tap" and "key" in
    // one event, the message names both.
    for (const char* k : kActions)
      if (e.contains(k)) {
        if (!action.empty())
          throw ScriptError{a.line, "one action per event (\"" + action + "\" and \"" + k + "\")"};
        action = k;
      }
    // A misspelt action ends up here, before Keys gets a chance to name the unknown key.
    if (action.empty())
      throw ScriptError{a.line,
                        "an event needs an action: touch, tap, drag, key, press, hold, slider, toggle, "
                        "screenOrientation, deviceOrientation, capture or quit"};
    ReadAction(e, action, a);
    return a;
  }

  // `action` must be a key of `e`, as Event ensures. Each branch lists its own allowed keys, so a
  // field of another action is refused; "frame" and "time" stand in all lists because Event has
  // already settled which one is used. The last branch takes whatever is left as "quit", so a name
  // added to kActions needs a branch of its own before it.
  void ReadAction(const Json& e, const std::string& action, ScriptAction& a) {
    const Json& v = e[action];
    if (action == "touch") {
      Keys(e, {"frame", "time", "touch"});
      a.kind = ScriptActionKind::Touch;
      if (v.is_array()) {
        if (v.empty()) throw ScriptError{a.line, "\"touch\" lists no touches"};
        std::set<int> fingers;
        for (const Json& t : v) {
          a.touches.push_back(Touch(t, a.line));
          // The insert reports false for a finger already in the set. Without this check, two
          // entries for one finger would act on the same touch within one frame.
          if (!fingers.insert(a.touches.back().finger).second)
            throw ScriptError{a.line, "finger " + std::to_string(a.touches.back().finger) +
                                          " is listed twice in one event"};
        }
      } else {
        a.touches.push_back(Touch(v, a.line));
      }
    } else if (action == "tap") {
      Keys(e, {"frame", "time", "tap", "finger"});
      a.kind = ScriptActionKind::Tap;
      ScriptTouch t;
      t.finger = Finger(e);
      // Two forms are accepted: [100, 200] is in pixels, while an object such as {"uv": [0.5,
      // 0.5]} can give fractions. In both, "finger" stands beside "tap" and not inside it.
      if (v.is_object()) {
        Keys(v, {"position", "uv"});
        Position(v, t, "position", "uv", true);
      } else {
        t.position = Point(e, v, "tap");
      }
      a.touches.push_back(t);
    } else if (action == "drag") {
      Keys(e, {"frame", "time", "drag"});
      a.kind = ScriptActionKind::Drag;
      if (!v.is_object()) throw ScriptError{a.line, "\"drag\" is an object with from, to, frames"};
      Keys(v, {"from", "to", "fromUv", "toUv", "frames", "finger"});
      ScriptTouch from;
      from.finger = Finger(v);
      Position(v, from, "from", "fromUv", true);
      Position(v, a.to, "to", "toUv", true);
      // The finger is given once for the whole drag and copied to its end point.
      a.to.finger = from.finger;
      a.touches.push_back(from);
      // Without "frames" the default of 1 stays: the finger moves to the end in one frame and
      // lifts in the next.
      if (v.contains("frames")) {
        a.frames = static_cast<int>(Whole(v, v["frames"], 1, kMaxDragFrames, "frames"));
      }
    } else if (action == "key") {
      Keys(e, {"frame", "time", "key"});
      a.kind = ScriptActionKind::Key;
      a.target = String(e, "key");
    } else if (action == "press") {
      Keys(e, {"frame", "time", "press"});
      a.kind = ScriptActionKind::Press;
      a.target = String(e, "press");
    } else if (action == "hold") {
      Keys(e, {"frame", "time", "hold", "frames"});
      a.kind = ScriptActionKind::Hold;
      a.target = String(e, "hold");
      if (!e.contains("frames") || !e["frames"].is_number_integer() || e["frames"].get<int>() < 1)
        throw ScriptError{a.line, "\"hold\" needs \"frames\": a whole number from 1"};
      a.frames = e["frames"].get<int>();
    } else if (action == "slider") {
      Keys(e, {"frame", "time", "slider", "value"});
      a.kind = ScriptActionKind::SetSlider;
      a.target = String(e, "slider");
      if (!e.contains("value") || !json::ReadFloat(e["value"], a.value))
        throw ScriptError{a.line, "\"slider\" needs a number \"value\""};
    } else if (action == "toggle") {
      Keys(e, {"frame", "time", "toggle", "on"});
      a.kind = ScriptActionKind::SetToggle;
      a.target = String(e, "toggle");
      if (!e.contains("on") || !e["on"].is_boolean())
        throw ScriptError{a.line, "\"toggle\" needs \"on\": true or false"};
      a.on = e["on"].get<bool>();
    } else if (action == "screenOrientation") {
      Keys(e, {"frame", "time", "screenOrientation"});
      a.kind = ScriptActionKind::ScreenOrientation;
      // The parsed value goes straight into the action, so no second lookup is needed after the
      // check.
      if (!v.is_string() || !ParseScreenOrientation(v.get<std::string>(), a.screenOrientation))
        throw ScriptError{a.line,
                          "\"screenOrientation\" is portrait, portrait-upside-down, "
                          "landscape-left or landscape-right"};
    } else if (action == "deviceOrientation") {
      Keys(e, {"frame", "time", "deviceOrientation"});
      a.kind = ScriptActionKind::DeviceOrientation;
      if (!v.is_string() || !ParseDeviceOrientation(v.get<std::string>(), a.deviceOrientation))
        throw ScriptError{a.line,
                          "\"deviceOrientation\" is Unknown, Portrait, PortraitUpsideDown, "
                          "LandscapeLeft, LandscapeRight, FaceUp or FaceDown"};
    } else if (action == "capture") {
      Keys(e, {"frame", "time", "capture"});
      a.kind = ScriptActionKind::Capture;
      a.target = String(e, "capture");
      // Names with folders are refused while reading, so the script fails at once and not when the
      // capture comes due.
      if (!IsPlainFileName(a.target))
        throw ScriptError{a.line, "\"capture\" needs a plain file name (no folders), got \"" +
                                      a.target + "\""};
    } else {
      Keys(e, {"frame", "time", "quit"});
      a.kind = ScriptActionKind::Quit;
      // Only true is accepted; "quit": false is an error and not an event that does nothing.
      if (!v.is_boolean() || !v.get<bool>()) throw ScriptError{a.line, "write \"quit\": true"};
    }
  }

  std::map<const Json*, int> _lines;
};

}  // namespace

// An added action can carry its own source, and its line then belongs to that source and not to
// this script's path.
std::string InputScript::Where(const ScriptAction& action) const {
  return (action.source.empty() ? path : action.source) + ":" + std::to_string(action.line);
}

// Names must match exactly, capitals included: "portrait" is not found. On failure `out` keeps its
// old value.
bool ParseDeviceOrientation(const std::string& text, DeviceOrientation& out) {
  static const std::map<std::string, DeviceOrientation> kNames = {
      {"Unknown", DeviceOrientation::Unknown},
      {"Portrait", DeviceOrientation::Portrait},
      {"PortraitUpsideDown", DeviceOrientation::PortraitUpsideDown},
      {"LandscapeLeft", DeviceOrientation::LandscapeLeft},
      {"LandscapeRight", DeviceOrientation::LandscapeRight},
      {"FaceUp", DeviceOrientation::FaceUp},
      {"FaceDown", DeviceOrientation::FaceDown}};
  auto it = kNames.find(text);
  if (it == kNames.end()) return false;
  out = it->second;
  return true;
}

// `parsed` owns the tree and stays in place until Read returns, which keeps the addresses in
// `lines` valid.
Result<InputScript> ParseInputScript(const std::string& text, const std::string& path) {
  json::ParseOptions options;
  // Comments are allowed here and must be in the second pass too, or the two would disagree about
  // the same text.
  options.comments = true;
  auto parsed = json::Parse<Json>(text, path, options);
  if (!parsed) return Fail(parsed.Error());
  const Json& root = *parsed;
  const char* cursor = text.data();
  ObjectLines sax(text.data(), &cursor);
  TrackingIterator first{text.data(), &cursor}, last{text.data() + text.size(), &cursor};
  // The last two arguments ask for the whole text to be one value and for comments to be skipped.
  // The result is not used, since the first parse has already accepted the text and this pass is
  // run for its line numbers.
  Json::sax_parse(first, last, &sax, nlohmann::detail::input_format_t::json, true, true);
  std::map<const Json*, int> lines;
  std::size_t next = 0;
  AssignLines(root, sax.lines, next, lines);
  try {
    return Reader(std::move(lines)).Read(root, path);
  } catch (const ScriptError& e) {
    return Fail(path + ":" + std::to_string(e.line) + ": " + e.message);
  }
}

// The path as given comes first, then the asset root. With the root "assets" and the path "demo"
// it tries demo, assets/demo, assets/scripts/demo and assets/scripts/demo.json.
Result<InputScript> LoadInputScript(const std::string& path, const std::string& assetRoot) {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates = {path};
  if (!assetRoot.empty()) {
    candidates.push_back(fs::path(assetRoot) / path);
    candidates.push_back(fs::path(assetRoot) / "scripts" / path);
    candidates.push_back(fs::path(assetRoot) / "scripts" / (path + ".json"));
  }
  for (const fs::path& p : candidates) {
    std::error_code ec;
    // The error code overload does not throw; a path that cannot be examined counts as absent and
    // the next one is tried.
    if (!fs::exists(p, ec)) continue;
    auto text = ReadRegularFile(p, kMaxScriptBytes);
    // The first file that exists decides. If it cannot be read or parsed, that error is returned
    // and later candidates are not tried, so a broken script is not hidden by another of the same
    // name.
    if (!text) return Fail(text.Error());
    return ParseInputScript(*text, p.string());
  }
  return Fail("input script not found: " + path);
}

}  // namespace kelvaron
