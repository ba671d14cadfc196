#pragma once
// The one way loaders read JSON (scenes, templates, data assets, materials, render textures, the
// shader index, worlds, input scripts). It turns every way a document can be bad into a Result
// whose message names the source and the place:
//   syntax error         "a.json:3:14: not valid JSON (syntax error while parsing ...)"
//   number past double   "a.json: /objects/0/position/1: number out of range, got 1e400"
//   nesting too deep     "a.json: /objects/0/children/0/...: nested deeper than 128 levels"
//   not a regular file   "a.json: not a regular file" (see core/file_read.hpp)
// so nothing a file holds can throw out of a loader or make a recursive reader overflow the stack.
// After parsing, loaders read numbers that become floats through `ReadFloat`, which refuses
// values a float cannot hold (1e39 would turn into infinity).
//
//   auto doc = json::ReadFile(path);
//   if (!doc) return Fail(doc.Error());
//   float f;
//   if (!json::ReadFloat((*doc)["size"], f)) Fail(Place(path, "/size"), "expected a number ...");
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace kelvaron::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Deep enough for any asset we ship (a scene's children, a world's groups), shallow enough that
// the loaders' recursive walks stay far from the end of the stack, even in sanitizer builds.
inline constexpr int kMaxDepth = 128;

struct ParseOptions {
  bool comments = false;  // accept // and /* */ comments (input scripts)
  int maxDepth = kMaxDepth;
};

// Parses `text`; `source` names it in messages.
template <class J = Json>
Result<J> Parse(std::string_view text, const std::string& source, const ParseOptions& options = {});

// Reads and parses a regular file.
template <class J = Json>
Result<J> ReadFile(const std::filesystem::path& path, const ParseOptions& options = {});

// A JSON number that a float holds (finite and within float range); false for anything else.
bool ReadFloat(const Json& value, float& out);
bool ReadFloat(const OrderedJson& value, float& out);
// The same test for a number already read as a double.
bool FitsFloat(double value);

// `key` escaped as one JSON pointer token ("a/b" -> "a~1b").
std::string PointerToken(std::string_view key);

// A value shown briefly for "got ..." in messages: numbers and short strings as they are, other
// values by kind ("an object", "a list of 4").
std::string Describe(const Json& value);
std::string Describe(const OrderedJson& value);

extern template Result<Json> Parse<Json>(std::string_view, const std::string&,
                                         const ParseOptions&);
extern template Result<OrderedJson> Parse<OrderedJson>(std::string_view, const std::string&,
                                                       const ParseOptions&);
extern template Result<Json> ReadFile<Json>(const std::filesystem::path&, const ParseOptions&);
extern template Result<OrderedJson> ReadFile<OrderedJson>(const std::filesystem::path&,
                                                          const ParseOptions&);

}  // namespace kelvaron::json
