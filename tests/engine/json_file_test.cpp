// The JSON reader every loader uses: each way a document can be bad is an error naming the
// source and the place, never an exception or a value a float cannot hold.
#include "engine/json_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvaron::json {
namespace {

TEST(JsonFile, BadDocumentsNameTheSourceAndThePlace) {
  const struct {
    const char* what;
    std::string text;
    // Syntax errors give line and column, here the second comma at 2:11. Other errors give a JSON
    // pointer, in which ~ is written ~0 and / is written ~1, so the key b~/c reads b~0~1c. Long
    // pointers keep their first eight and last four parts.
    std::string expected;
  } cases[] = {
      {"syntax", "{\n  \"a\": [1,, 2]}", "doc.json:2:11: not valid JSON (parse error at line 2, column 11: syntax error"},
      {"overflow at the top", "4e922", "doc.json: /: number out of range, got 4e922"},
      {"overflow in a list", R"({"a": [0, {"b~/c": [1, -1e400]}]})",
       "doc.json: /a/1/b~0~1c/1: number out of range, got -1e400"},
      {"overflow after nested values", R"([[1, [2]], {"k": 3}, 1e999])",
       "doc.json: /2: number out of range"},
      {"deep arrays", std::string(200, '[') + std::string(200, ']'),
       "doc.json: /0/0/0/0/0/0/0/0/.../0/0/0/0: nested deeper than 128 levels"},
      {"deep objects", [] {
         std::string t;
         // 129 levels is one more than allowed, so this case sits right at the limit, unlike the
         // 200 arrays above.
         for (int i = 0; i < 129; ++i) t += R"({"k": )";
         t += "1";
         for (int i = 0; i < 129; ++i) t += "}";
         return t;
       }(),
       "doc.json: /k/k/k/k/k/k/k/k/.../k/k/k/k: nested deeper than 128 levels"},
      {"comments are not JSON", "// note\n{}", "doc.json:1:1: not valid JSON"},
      {"empty", "", "doc.json:1:1: not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = Parse(c.text, "doc.json");
    ASSERT_FALSE(doc);
    // Compares the beginning only, since the parser's own wording may follow.
    EXPECT_EQ(doc.Error().substr(0, c.expected.size()), c.expected) << doc.Error();
  }
}

TEST(JsonFile, NestingUpToTheLimitAndCommentsWhenAskedFor) {
  // Exactly 128 levels is still accepted.
  EXPECT_TRUE(Parse(std::string(128, '[') + std::string(128, ']'), "doc.json"));
  ParseOptions options;
  options.comments = true;
  auto doc = Parse<OrderedJson>("// note\n{\"b\": 1, \"a\": 2}", "doc.json", options);
  ASSERT_TRUE(doc) << doc.Error();
  // The ordered type keeps keys as written; sorted keys would put "a" first.
  EXPECT_EQ(doc->begin().key(), "b");
}

TEST(JsonFile, FloatsRefuseWhatAFloatCannotHold) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"0", true},      {"-3.4e38", true}, {"1e-45", true}, {"1e39", false},
               {"-1e39", false}, {"\"1\"", false},  {"true", false}, {"18446744073709551615", true}};
  for (const auto& c : cases) {
    float f = 7.0f;
    // 1e39 fits a double, so parsing succeeds and the refusal has to come from ReadFloat. At the
    // other end 1e-45 rounds to the smallest float and is accepted, as is a large integer that
    // loses digits.
    EXPECT_EQ(ReadFloat(Json::parse(c.text), f), c.ok) << c.text;
    if (c.ok) EXPECT_TRUE(std::isfinite(f)) << c.text;
  }
}

}  // namespace
}  // namespace kelvaron::json
