/*
 * Turns the text of shader state items and queue names into RenderState fields and queue numbers.
 * Both entry points lower-case their input first, so the helpers compare against lower-case names
 * only. A helper that does not know a value returns false and leaves its output as it was, and
 * ApplyRenderStateItem turns that into a message.
 */
#include "engine/rendering/render_state.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

namespace kelvaron {
namespace {

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool ParseOnOff(const std::string& v, bool& out) {
  if (v == "on" || v == "true" || v == "1") return out = true, true;
  if (v == "off" || v == "false" || v == "0") return out = false, true;
  return false;
}

bool ParseFactor(const std::string& v, BlendFactor& out) {
  static const std::vector<std::pair<std::string, BlendFactor>> names = {
      {"zero", BlendFactor::Zero},
      {"one", BlendFactor::One},
      {"srccolor", BlendFactor::SrcColor},
      {"oneminussrccolor", BlendFactor::OneMinusSrcColor},
      {"srcalpha", BlendFactor::SrcAlpha},
      {"oneminussrcalpha", BlendFactor::OneMinusSrcAlpha},
      {"dstcolor", BlendFactor::DstColor},
      {"oneminusdstcolor", BlendFactor::OneMinusDstColor},
      {"dstalpha", BlendFactor::DstAlpha},
      {"oneminusdstalpha", BlendFactor::OneMinusDstAlpha},
  };
  for (auto& [name, factor] : names)
    if (name == v) return out = factor, true;
  return false;
}

bool ParseBlend(const std::string& v, RenderState& s) {
  // The factors keep their earlier values, so two states with blending off can still compare
  // unequal.
  if (v == "off") return s.blend = false, true;
  auto set = [&](BlendFactor a, BlendFactor b) {
    s.blend = true;
    s.srcFactor = a;
    s.dstFactor = b;
    return true;
  };
  if (v == "alpha") return set(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
  if (v == "premultiplied") return set(BlendFactor::One, BlendFactor::OneMinusSrcAlpha);
  if (v == "additive") return set(BlendFactor::One, BlendFactor::One);
  if (v == "multiply") return set(BlendFactor::DstColor, BlendFactor::Zero);
  // "srcalpha,one": explicit factors.
  auto comma = v.find(',');
  if (comma == std::string::npos) return false;
  BlendFactor a, b;
  // Both names must parse before the state is touched. Nothing is trimmed, so "srcalpha, one" with
  // a space after the comma is refused.
  if (!ParseFactor(v.substr(0, comma), a) || !ParseFactor(v.substr(comma + 1), b)) return false;
  return set(a, b);
}

bool ParseCompare(const std::string& v, CompareFunction& out) {
  static const std::vector<std::pair<std::string, CompareFunction>> names = {
      {"never", CompareFunction::Never},     {"less", CompareFunction::Less},
      {"equal", CompareFunction::Equal},     {"lequal", CompareFunction::LessEqual},
      {"greater", CompareFunction::Greater}, {"notequal", CompareFunction::NotEqual},
      {"gequal", CompareFunction::GreaterEqual}, {"always", CompareFunction::Always},
  };
  for (auto& [name, f] : names)
    if (name == v) return out = f, true;
  return false;
}

}  // namespace

bool ApplyRenderStateItem(RenderState& state, const std::string& key, const std::string& value,
                          std::string& error) {
  // The lower-case copies are for matching; the messages below quote the text as it was written.
  const std::string k = Lower(key), v = Lower(value);
  bool ok = false;
  if (k == "blend") ok = ParseBlend(v, state);
  else if (k == "zwrite") ok = ParseOnOff(v, state.zWrite);
  else if (k == "ztest") ok = ParseCompare(v, state.zTest);
  else if (k == "cull") {
    ok = true;
    if (v == "off") state.cull = CullMode::Off;
    else if (v == "front") state.cull = CullMode::Front;
    else if (v == "back") state.cull = CullMode::Back;
    else ok = false;
  } else if (k == "colormask") {
    ok = true;
    // The mask is all or nothing: single channels such as "rgb" are a bad value.
    if (v == "none" || v == "0") state.colorWrite = false;
    else if (v == "rgba" || v == "all") state.colorWrite = true;
    else ok = false;
  } else {
    error = "unknown render state \"" + key + "\" (known: blend, zwrite, ztest, cull, colormask)";
    return false;
  }
  if (!ok) error = "bad value \"" + value + "\" for render state \"" + key + "\"";
  return ok;
}

// Reads an optional queue name followed by an optional signed offset. "Geometry+10" gives 2000 +
// 10 = 2010; "3000" matches no name, so the base stays 0 and the number is the queue.
bool ParseRenderQueue(const std::string& text, int& queue) {
  std::string t = Lower(text);
  static const std::vector<std::pair<std::string, int>> names = {
      {"background", RenderQueue::kBackground},   {"geometry", RenderQueue::kGeometry},
      {"alphatest", RenderQueue::kAlphaTest},     {"transparent", RenderQueue::kTransparent},
      {"overlay", RenderQueue::kOverlay},
  };
  int base = 0;
  std::size_t pos = 0;
  for (auto& [name, value] : names)
    if (t.rfind(name, 0) == 0) {
      base = value;
      pos = name.size();
      break;
    }
  // A bare name ends here. The test on pos keeps empty text from passing as one; it goes on to the
  // number parser, which fails on it.
  if (pos == t.size() && pos > 0) return queue = base, true;
  int offset = 0;
  // std::from_chars takes a minus sign but no plus, so a plus is stepped over. For empty text
  // t[pos] reads the string's terminator, which is allowed.
  const char* begin = t.data() + pos + (t[pos] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(begin, t.data() + t.size(), offset);
  // Requiring the number to reach the end of the text refuses leftovers such as "geometry+10x".
  if (ec != std::errc() || end != t.data() + t.size() || begin == end) return false;
  queue = base + offset;
  return true;
}

}  // namespace kelvaron
