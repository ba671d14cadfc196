#include "engine/json_file.hpp"

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/file_read.hpp"

namespace kelvaron::json {
namespace {

// Stops at the first token past `limit` characters, so a message never quotes a whole file.
std::string Shortened(std::string_view text, std::size_t limit = 40) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "...";
}

std::string LineColumn(std::string_view text, std::size_t byte) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

// Builds the document through the library's own DOM builder while keeping the JSON pointer of
// the value being read and the nesting depth, so that a number out of range or a document nested
// too deep is reported at its place instead of as an exception without one.
template <class J>
class TrackingBuilder {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  TrackingBuilder(J& root, int maxDepth) : _dom(root, /*allow_exceptions=*/false), _max(maxDepth) {}

  bool null() { return Value() && _dom.null(); }
  bool boolean(bool b) { return Value() && _dom.boolean(b); }
  bool number_integer(number_integer_t n) { return Value() && _dom.number_integer(n); }
  bool number_unsigned(number_unsigned_t n) { return Value() && _dom.number_unsigned(n); }
  bool number_float(number_float_t n, const string_t& s) {
    return Value() && _dom.number_float(n, s);
  }
  bool string(string_t& s) { return Value() && _dom.string(s); }
  bool binary(binary_t& b) { return Value() && _dom.binary(b); }
  bool start_object(std::size_t n) { return Open(false) && _dom.start_object(n); }
  bool key(string_t& k) {
    _frames.back().key = k;
    return _dom.key(k);
  }
  bool end_object() {
    _frames.pop_back();
    return _dom.end_object();
  }
  bool start_array(std::size_t n) { return Open(true) && _dom.start_array(n); }
  bool end_array() {
    _frames.pop_back();
    return _dom.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    if (e.id == 406) {  // a number past double range: the value about to be read
      Value();
      _error = Pointer() + ": number out of range, got " + Shortened(token);
    } else {
      // The library's text reads "[json.exception.parse_error.101] parse error at line 1, ...".
      std::string what = e.what();
      if (auto p = what.find("] "); p != std::string::npos) what.erase(0, p + 2);
      _position = position;
      _syntax = what;
    }
    return false;
  }

  const std::string& Error() const { return _error; }
  const std::string& Syntax() const { return _syntax; }
  std::size_t Position() const { return _position; }

 private:
  struct Frame {
    bool array;
    std::size_t count = 0;  // values read so far, in an array
    std::string key;        // the key of the value being read, in an object
  };

  // Called as each value begins: it takes the next index of an enclosing array.
  bool Value() {
    if (!_frames.empty() && _frames.back().array) ++_frames.back().count;
    return true;
  }

  bool Open(bool array) {
    Value();
    if (int(_frames.size()) >= _max) {
      _error = Pointer() + ": nested deeper than " + std::to_string(_max) + " levels";
      return false;
    }
    _frames.push_back(Frame{array, 0, {}});
    return true;
  }

  // The pointer of the value being read, with the middle of a very long one left out.
  std::string Pointer() const {
    std::vector<std::string> tokens;
    for (const Frame& f : _frames)
      tokens.push_back(f.array ? std::to_string(f.count - 1) : PointerToken(f.key));
    std::string out;
    constexpr std::size_t kHead = 8, kTail = 4;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens.size() > kHead + kTail && i == kHead) {
        out += "/...";
        i = tokens.size() - kTail - 1;
        continue;
      }
      out += "/" + Shortened(tokens[i]);
    }
    return out.empty() ? "/" : out;
  }

  nlohmann::detail::json_sax_dom_parser<J> _dom;
  int _max;
  std::vector<Frame> _frames;
  std::string _error;
  std::string _syntax;
  std::size_t _position = 0;
};

template <class J>
std::string DescribeValue(const J& v) {
  switch (v.type()) {
    case J::value_t::null:
      return "null";
    case J::value_t::boolean:
      return v.template get<bool>() ? "true" : "false";
    case J::value_t::number_integer:
    case J::value_t::number_unsigned:
    case J::value_t::number_float:
      return v.dump();
    case J::value_t::string: {
      const auto& s = v.template get_ref<const std::string&>();
      return s.size() <= 40 ? v.dump(-1, ' ', false, J::error_handler_t::replace)
                            : "a string of " + std::to_string(s.size()) + " characters";
    }
    case J::value_t::array:
      return "a list of " + std::to_string(v.size());
    case J::value_t::object:
      return "an object";
    default:
      return "a binary value";
  }
}

template <class J>
bool ReadFloatValue(const J& v, float& out) {
  if (!v.is_number()) return false;
  const double d = v.template get<double>();
  if (!FitsFloat(d)) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace

template <class J>
Result<J> Parse(std::string_view text, const std::string& source, const ParseOptions& options) {
  J root;
  TrackingBuilder<J> builder(root, options.maxDepth);
  const bool ok = J::sax_parse(text.begin(), text.end(), &builder,
                               nlohmann::detail::input_format_t::json, /*strict=*/true,
                               options.comments);
  if (ok) return root;
  if (!builder.Error().empty()) return Fail(source + ": " + builder.Error());
  return Fail(source + ":" + LineColumn(text, builder.Position()) + ": not valid JSON (" +
              builder.Syntax() + ")");
}

template <class J>
Result<J> ReadFile(const std::filesystem::path& path, const ParseOptions& options) {
  auto bytes = ReadRegularFile(path);
  if (!bytes) return Fail(bytes.Error());
  return Parse<J>(*bytes, path.string(), options);
}

template Result<Json> Parse<Json>(std::string_view, const std::string&, const ParseOptions&);
template Result<OrderedJson> Parse<OrderedJson>(std::string_view, const std::string&,
                                                const ParseOptions&);
template Result<Json> ReadFile<Json>(const std::filesystem::path&, const ParseOptions&);
template Result<OrderedJson> ReadFile<OrderedJson>(const std::filesystem::path&,
                                                   const ParseOptions&);

bool FitsFloat(double value) {
  return std::isfinite(value) && std::abs(value) <= double(FLT_MAX);
}

bool ReadFloat(const Json& value, float& out) {
  return ReadFloatValue(value, out);
}
bool ReadFloat(const OrderedJson& value, float& out) {
  return ReadFloatValue(value, out);
}

std::string PointerToken(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string Describe(const Json& value) {
  return DescribeValue(value);
}
std::string Describe(const OrderedJson& value) {
  return DescribeValue(value);
}

}  // namespace kelvaron::json
