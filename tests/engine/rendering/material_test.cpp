// Materials: properties of every kind, instances, keywords, the shader's declared properties,
// and material asset files.
#include <gtest/gtest.h>

#include "core/log.hpp"

#include <filesystem>
#include <fstream>

#include "engine/assets.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {
namespace {

// Exercises materials as named stores of values tied to a shader, first in memory and then from
// JSON files. Values set by name are read back by name, copies are changed to show they are
// separate, and the shader decides which properties count as declared and which queue applies. The
// file test writes small assets to a temporary folder and loads them through Assets. It separates
// problems that still give a material from those that make the load fail.
TEST(MaterialTest, HoldsEveryPropertyKind) {
  Material m;
  auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA8, false);
  m.SetFloat("_F", 0.5f);
  m.SetInt("_I", 3);
  m.SetVector("_V", {1, 2, 3, 4});
  m.SetColor("_C", Color(0.1f, 0.2f, 0.3f, 0.4f));
  m.SetMatrix("_M", Mat4(2.0f));
  m.SetTexture("_T", texture);
  // Scale and offset are filed under the texture's own name, not under names of their own.
  m.SetTextureScale("_T", {2, 3});
  m.SetTextureOffset("_T", {0.5f, 0.25f});
  m.SetFloatArray("_FA", {1, 2, 3});
  m.SetVectorArray("_VA", {Vec4(1), Vec4(2)});
  EXPECT_EQ(m.GetFloat("_F"), 0.5f);
  EXPECT_EQ(m.GetInt("_I"), 3);
  EXPECT_EQ(m.GetFloat("_I"), 3.0f);  // numbers convert as shaders convert them
  EXPECT_EQ(m.GetVector("_V"), Vec4(1, 2, 3, 4));
  EXPECT_EQ(m.GetColor("_C"), Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(m.GetMatrix("_M"), Mat4(2.0f));
  EXPECT_EQ(m.GetTexture("_T"), texture);
  EXPECT_EQ(m.GetTextureScale("_T"), Vec2(2, 3));
  EXPECT_EQ(m.GetTextureOffset("_T"), Vec2(0.5f, 0.25f));
  EXPECT_EQ(m.GetFloatArray("_FA"), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(m.GetVectorArray("_VA").size(), 2u);
  // Reading a name that was not set is no error and gives a neutral value. For a texture scale
  // that is 1, since 0 would squeeze the whole surface onto one spot of the texture.
  EXPECT_EQ(m.GetFloat("_Unset"), 0.0f);
  EXPECT_EQ(m.GetTexture("_Unset"), nullptr);
  EXPECT_EQ(m.GetTextureScale("_Unset"), Vec2(1.0f));
}

TEST(MaterialTest, ACopyIsAnIndependentInstance) {
  Assets assets;
  Material shared(Shader::Find(assets, "Kelvaron/Unlit"));
  shared.SetName("Red");
  shared.SetColor("_Color", Color(1, 0, 0));
  shared.EnableKeyword("GLOW");
  shared.SetRenderQueue(2100);
  // The copy takes over values, keywords and queue, and points to the same shader. Only the name
  // is changed, by a suffix.
  Material instance(shared);
  EXPECT_EQ(instance.Name(), "Red (Instance)");
  EXPECT_EQ(instance.GetShader(), shared.GetShader());
  EXPECT_TRUE(instance.IsKeywordEnabled("GLOW"));
  EXPECT_EQ(instance.RenderQueue(), 2100);
  // Both changes come after the copy. Were the storage shared, the original would turn green and
  // lose its keyword.
  instance.SetColor("_Color", Color(0, 1, 0));
  instance.DisableKeyword("GLOW");
  EXPECT_EQ(shared.GetColor("_Color"), Color(1, 0, 0));
  EXPECT_TRUE(shared.IsKeywordEnabled("GLOW"));
}

TEST(MaterialTest, HasPropertyAsksTheShaderAndTheQueueFollowsIt) {
  Assets assets;
  Material unlit(Shader::Find(assets, "Kelvaron/Unlit"));
  // True although this material has set no value for it: the shader's declaration is what counts.
  EXPECT_TRUE(unlit.HasProperty("_MainTex"));
  EXPECT_FALSE(unlit.HasProperty("_OcclusionOffsetMeters"));
  unlit.SetFloat("_OcclusionOffsetMeters", 1);  // setting does not declare
  EXPECT_FALSE(unlit.HasProperty("_OcclusionOffsetMeters"));
  // No queue was set on the material, so the shader's own applies: 2000 here and 3000 for the
  // transparent shader.
  EXPECT_EQ(unlit.RenderQueue(), 2000);
  Material transparent(Shader::Find(assets, "Kelvaron/UnlitTransparent"));
  EXPECT_EQ(transparent.RenderQueue(), 3000);
  Material bare;
  // With no shader to ask, the values that were set answer instead.
  bare.SetFloat("_X", 1);
  EXPECT_TRUE(bare.HasProperty("_X"));
}

TEST(MaterialTest, MaterialAndRenderTextureFilesLoadAndReportBadValues) {
  Assets assets;
  const auto dir = std::filesystem::temp_directory_path() / "kelvaron_material_test";
  std::filesystem::create_directories(dir);
  // Writes one file and returns its path. The stream is a temporary closed at the end of its
  // statement, so the text is on disk before the caller loads it.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  auto good = assets.Load<Material>(write("good.json", R"({
    "shader": "Kelvaron/Lit", "renderQueue": 2450, "keywords": ["A"],
    "properties": {"_Color": [1, 0.5, 0, 1], "_Glossiness": 0.25, "_Steps": {"int": 8},
                   "_Weights": {"floats": [0.2, 0.6]}, "_Offset": [1, 2]}})"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->GetShader()->Name(), "Kelvaron/Lit");
  EXPECT_EQ(good->RenderQueue(), 2450);
  EXPECT_TRUE(good->IsKeywordEnabled("A"));
  EXPECT_EQ(good->GetColor("_Color"), Color(1, 0.5f, 0, 1));
  EXPECT_EQ(good->GetFloat("_Glossiness"), 0.25f);
  // A bare number in the file is a float, and an object such as {"int": 8} or {"floats": [...]}
  // names another kind.
  EXPECT_EQ(good->GetInt("_Steps"), 8);
  EXPECT_EQ(good->GetFloatArray("_Weights").size(), 2u);
  // A list of two numbers fills the vector from the front and leaves the rest 0.
  EXPECT_EQ(good->GetVector("_Offset"), Vec4(1, 2, 0, 0));

  std::string error;
  {
    // A missing texture or shader names the material and the asset, and leaves a material that
    // draws in magenta (no shader), rather than failing whatever loads it.
    LogCapture log;
    // Loaded while the log is captured, because this problem is reported there and not by a null
    // result.
    auto noTexture = assets.Load<Material>(
        write("bad.json", R"({"shader": "Kelvaron/Unlit", "properties": {"_MainTex": "nope.png"}})"),
        &error);
    ASSERT_TRUE(noTexture) << error;
    EXPECT_EQ(noTexture->GetShader(), nullptr);
    auto noShader = assets.Load<Material>(write("noshader.json", R"({"shader": "Missing/One"})"));
    ASSERT_TRUE(noShader);
    EXPECT_EQ(noShader->GetShader(), nullptr);
    // One error for each of the two materials: a problem reported twice would fail here as well.
    ASSERT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("nope.png")) << log.Entries()[0].message;
    // The material goes by its file name without the extension.
    EXPECT_TRUE(log.Contains("\"bad\""));
    EXPECT_TRUE(log.Contains("Missing/One"));
    EXPECT_TRUE(log.Contains("noshader.json"));
  }
  // Unlike a missing texture, a value of the wrong kind makes the load itself fail, and the
  // message gives the place as a path into the JSON.
  EXPECT_FALSE(assets.Load<Material>(
      write("badvalue.json", R"({"shader": "Kelvaron/Unlit", "properties": {"_Color": true}})"),
      &error));
  EXPECT_NE(error.find("/properties/_Color"), std::string::npos) << error;
  // Hostile values: each is an error naming the file and the place.
  const struct {
    const char* file;
    const char* text;
    const char* expected;
  } bad[] = {
      {"props.json", R"({"shader": "Kelvaron/Unlit", "properties": [1, 2]})",
       "props.json: /properties: expected an object of named properties, got a list of 2"},
      {"huge.json", R"({"shader": "Kelvaron/Unlit", "properties": {"_Glossiness": 1e39}})",
       "huge.json: /properties/_Glossiness: expected a number a float can hold"},
      {"overflow.json", R"({"shader": "Kelvaron/Unlit", "properties": {"_Color": [1e400, 0]}})",
       "overflow.json: /properties/_Color/0: number out of range, got 1e400"},
      {"int.json", R"({"shader": "Kelvaron/Unlit", "properties": {"_Steps": {"int": 4294967296}}})",
       "int.json: /properties/_Steps: \"int\" needs a whole number that fits 32 bits"},
  };
  // The number cases sit at different limits. 1e39 fits a double but not a float, whose largest
  // value is about 3.4e38; 1e400 is too large even for a double; 4294967296 is 2^32, one more than
  // 32 bits can hold.
  for (const auto& c : bad) {
    EXPECT_FALSE(assets.Load<Material>(write(c.file, c.text), &error)) << c.file;
    // Searched for within the message, because the folder's path comes before the file name.
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  // 4294967297 is 2^32 + 1. Cut to 32 bits it would become a plausible width of 1, so it has to be
  // refused before any narrowing.
  for (const char* text : {R"({"width": 4294967297, "height": 4})", R"({"width": 4, "height": 4, "mipmaps": "yes"})",
                           R"({"width": 4, "height": 4, "filter": 3})"})
    EXPECT_FALSE(assets.Load<RenderTexture>(write("hostile_rt.json", text), &error)) << text;

  auto target = assets.Load<RenderTexture>(write("state.json", R"({"width": 64, "height": 32,
      "format": "RGBAHalf", "depthBuffer": false, "filter": "Point"})"));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Width(), 64);
  EXPECT_EQ(target->Format(), TextureFormat::RGBAHalf);
  EXPECT_FALSE(target->HasDepthBuffer());
  EXPECT_EQ(target->Filter(), FilterMode::Point);
  // Zero is a whole number that fits, so this is a check of the size itself.
  EXPECT_FALSE(assets.Load<RenderTexture>(write("bad_rt.json", R"({"width": 0, "height": 4})"), &error));
  EXPECT_NE(error.find("width"), std::string::npos) << error;
  // Reached only if no ASSERT above stopped the test. A folder left behind does no harm, since
  // create_directories accepts an existing one.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvaron
