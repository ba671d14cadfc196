// Shader asset files: sections, render state, queue, keywords, includes and their errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/log.hpp"
#include "engine/assets.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/rendering/shader_source.hpp"

namespace kelvaron {
namespace {

// Feeds shader text to ParseShaderSource and checks the passes, kernels, uniforms and messages
// that come out, then looks up whole shaders through Assets. Includes in the parser tests are
// answered from a map of names to texts, so those tests touch no disk. A parse either returns true
// and fills the ShaderSource, or returns false and leaves its reason in the error string. The last
// tests write real files under a temporary root, because finding a shader by name depends on the
// folder and its index.
IncludeReader FakeFiles(std::map<std::string, std::string> files) {
  // The map is captured by value, so the reader stays usable after the argument is gone. The
  // including file's name is ignored: names are looked up exactly as written, and false means
  // there is no such file.
  return [files](const std::string&, const std::string& name, std::string& resolved,
                 std::string& text) {
    auto it = files.find(name);
    if (it == files.end()) return false;
    resolved = name;
    text = it->second;
    return true;
  };
}

TEST(ShaderSourceTest, SplitsPassesWithTheirStateAndSharedCode) {
  ShaderSource s;
  std::string error;
  ASSERT_TRUE(ParseShaderSource("blend.glsl", R"(#queue Transparent+5
#keywords SOFT HARD
#include "common.glsl"
uniform vec4 _Color, _Tint[2];
#pass First
#state blend=alpha zwrite=off ztest=always cull=front
#vertex
void main() {}
#fragment
out vec4 c;
void main() { c = _Color; }
#pass Second
#fragment
uniform sampler2D _MainTex;
void main() {}
)",
                                FakeFiles({{"common.glsl", "uniform float _Shared;\n"}}), s, error))
      << error;
  // Transparent stands for 3000, and the +5 is added to it.
  EXPECT_EQ(s.queue, 3005);
  EXPECT_EQ(s.keywords, (std::vector<std::string>{"SOFT", "HARD"}));
  // Has to stop the test on failure, since the lines below index both passes.
  ASSERT_EQ(s.passes.size(), 2u);
  EXPECT_EQ(s.passes[0].name, "First");
  EXPECT_TRUE(s.passes[0].state.blend);
  // The single word "alpha" switches blending on and picks the factors too.
  EXPECT_EQ(s.passes[0].state.srcFactor, BlendFactor::SrcAlpha);
  EXPECT_FALSE(s.passes[0].state.zWrite);
  EXPECT_EQ(s.passes[0].state.zTest, CompareFunction::Always);
  EXPECT_EQ(s.passes[0].state.cull, CullMode::Front);
  // State does not carry over from one pass to the next: the second pass starts from the defaults.
  EXPECT_EQ(s.passes[1].state, RenderState{});
  EXPECT_TRUE(s.passes[1].vertex.empty());  // the standard vertex stage
  EXPECT_NE(s.common.find("uniform float _Shared;"), std::string::npos);
  // Collected from the included file, the shared code and the passes together. The array size is
  // not part of a name, so _Tint[2] is listed as _Tint.
  EXPECT_EQ(s.uniforms, (std::set<std::string>{"_Shared", "_Color", "_Tint", "_MainTex"}));
  // Compiler messages point into the right file and line.
  EXPECT_NE(s.common.find("#line 1 1\nuniform float _Shared;"), std::string::npos) << s.common;
  EXPECT_NE(s.passes[0].fragment.find("#line 10 0\nout vec4 c;"), std::string::npos)
      << s.passes[0].fragment;
  EXPECT_EQ(s.files, (std::vector<std::string>{"blend.glsl", "common.glsl"}));
}

TEST(ShaderSourceTest, MistakesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Mistakes tied to a line give its number. A missing section or a missing pass shows only once
  // the text has been read, so those messages have none.
  const Case cases[] = {
      {"#state blend=alpha\n#pass P\n#fragment\n", "a.glsl:1: #state must follow #pass"},
      {"#pass P\n#state depth=on\n#fragment\n", "a.glsl:2: unknown render state \"depth\""},
      {"#pass P\n#state cull=sideways\n#fragment\n", "a.glsl:2: bad value \"sideways\""},
      {"#queue Soon\n#pass P\n#fragment\n", "a.glsl:1: unknown render queue \"Soon\""},
      {"#include \"missing.glsl\"\n", "a.glsl:1: cannot include \"missing.glsl\""},
      {"#pass P\n#vertex\nvoid main() {}\n", "pass \"P\" has no #fragment section"},
      {"uniform float x;\n", "no #pass in the shader"},
      {"#kernel K\n", "a.glsl:1: #kernel in a file that does not start with #compute"},
      {"#compute\n#pass P\n", "a.glsl:2: #pass in a compute file"},
      {"#pass P\nfloat stray;\n#fragment\n", "a.glsl:2: code between #pass"},
  };
  for (const Case& c : cases) {
    ShaderSource s;
    std::string error;
    // The reader knows no files, which is what makes the #include case fail.
    EXPECT_FALSE(ParseShaderSource("a.glsl", c.text, FakeFiles({}), s, error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error << "\nfor:\n" << c.text;
  }
}

TEST(ShaderSourceTest, ComputeFilesHoldKernelsWithTheirGroupSizes) {
  ShaderSource s;
  std::string error;
  ASSERT_TRUE(ParseShaderSource("k.glsl", R"(#compute
layout(std430) buffer vertexBuffer { float v[]; };
#kernel VertexFromDepth
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
void main() {}
#kernel Clear
layout(local_size_x=64) in;
void main() {}
)",
                                FakeFiles({}), s, error))
      << error;
  ASSERT_EQ(s.kernels.size(), 2u);
  EXPECT_EQ(s.kernels[0].name, "VertexFromDepth");
  // The sizes are read from the layout line of each kernel. One that is left out counts as 1, so
  // the second kernel gives 64, 1, 1, and blanks around the equals sign do not matter.
  EXPECT_EQ(s.kernels[0].threadGroupSize, (std::array<int, 3>{8, 8, 1}));
  EXPECT_EQ(s.kernels[1].threadGroupSize, (std::array<int, 3>{64, 1, 1}));
}

TEST(ShaderSourceTest, IncludeCyclesAreReportedNotFollowedForever) {
  ShaderSource s;
  std::string error;
  // The file includes itself, so it is the limit on nesting that ends the recursion, and the
  // message says so.
  EXPECT_FALSE(ParseShaderSource("a.glsl", "#include \"a.glsl\"\n",
                                 FakeFiles({{"a.glsl", "#include \"a.glsl\"\n"}}), s, error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

// The uniform names each declaration form gives; a scan of cost linear in the code.
TEST(ShaderSourceTest, UniformDeclarationsOfEveryForm) {
  // Beyond plain lists, these fix the edges: precision words are skipped, members of a block are
  // not listed, "uniform" counts only as a whole word, and a declaration without its semicolon
  // gives nothing.
  const struct {
    const char* code;
    std::set<std::string> names;
  } cases[] = {
      {"uniform vec4 a, b[4];", {"a", "b"}},
      {"layout(location = 2) uniform highp sampler2D t;", {"t"}},
      {"uniform\n  mediump float\n  f ;", {"f"}},
      {"uniform highp x;", {"x"}},  // "highp" read as the type when nothing follows it
      {"uniform Block { vec4 inBlock; };", {}},
      {"myuniform float no; uniformity = 1; uniform;", {}},
      {"uniform float a;uniform int b;", {"a", "b"}},
      {"uniform float unterminated", {}},
  };
  for (const auto& c : cases) {
    ShaderSource s;
    std::string error;
    // The pass is added because a shader without one is refused. The declaration itself stands
    // before it, in the shared code.
    ASSERT_TRUE(ParseShaderSource("u.glsl", std::string(c.code) + "\n#pass P\n#fragment\nvoid main() {}\n",
                                  FakeFiles({}), s, error))
        << error;
    EXPECT_EQ(s.uniforms, c.names) << c.code;
  }
  // One declaration of 40 KB once overflowed the stack of the regular expression scanning it.
  std::string names;
  // Builds "u0, u1, ..., u3999": the separator is left out only before the first name.
  for (int i = 0; i < 4000; ++i) names += (i ? ", u" : "u") + std::to_string(i);
  ShaderSource s;
  std::string error;
  ASSERT_TRUE(ParseShaderSource("big.glsl", "uniform float " + names + ";\n#pass P\n#fragment\nvoid main() {}\n",
                                FakeFiles({}), s, error));
  EXPECT_EQ(s.uniforms.size(), 4000u);
  // The last name of the list, to show that the scan reached the end.
  EXPECT_TRUE(s.uniforms.count("u3999"));
}

TEST(ShaderSourceTest, IncludesRepeatedAtEveryLevelStopWithAnError) {
  // 16 files, each including the next one 8 times: 8^15 copies of the last if nothing stops it.
  std::map<std::string, std::string> files;
  // Each text has a line of its own followed by 8 includes of the next file. File 15 has none, so
  // the nesting ends and only the number of includes explodes.
  for (int i = 0; i < 16; ++i) {
    std::string text = "float f" + std::to_string(i) + ";\n";
    if (i < 15)
      for (int k = 0; k < 8; ++k) text += "#include \"f" + std::to_string(i + 1) + ".glsl\"\n";
    files["f" + std::to_string(i) + ".glsl"] = text;
  }
  ShaderSource s;
  std::string error;
  EXPECT_FALSE(ParseShaderSource("a.glsl", "#include \"f0.glsl\"\n#pass P\n#fragment\nvoid main() {}\n",
                                 FakeFiles(files), s, error));
  // The chain is 16 files deep, and the message has to be about the count. A nesting limit low
  // enough to stop it first would fail here.
  EXPECT_NE(error.find("more than 256 includes in one shader"), std::string::npos) << error;
  // So does one file that is large once its includes are in.
  const std::string big(1 << 20, ' ');
  // Five copies of 1 MiB pass the limit of 4 MiB with only five includes, far fewer than 256, so
  // the size must be checked separately.
  EXPECT_FALSE(ParseShaderSource(
      "a.glsl", "#include \"b\"\n#include \"b\"\n#include \"b\"\n#include \"b\"\n#include \"b\"\n",
      FakeFiles({{"b", big}}), s, error));
  EXPECT_NE(error.find("grows past 4 MiB"), std::string::npos) << error;
}

TEST(ShaderSourceTest, AnAbsurdGroupSizeIsCappedNotThrown) {
  ShaderSource s;
  std::string error;
  ASSERT_TRUE(ParseShaderSource(
      "k.glsl", "#compute\n#kernel K\nlayout(local_size_x = 99999999999999999999) in;\n",
      FakeFiles({}), s, error))
      << error;
  // The number is too large even for 64 bits, so an ordinary conversion would fail or throw. The
  // result is the cap, 1 << 20 = 1048576, and the other two sizes stay 1.
  EXPECT_EQ(s.kernels[0].threadGroupSize, (std::array<int, 3>{1 << 20, 1, 1}));
}

TEST(ShaderTest, ShadersAreFoundByTheirIndexNames) {
  Assets assets;
  auto unlit = Shader::Find(assets, "Kelvaron/Unlit");
  ASSERT_TRUE(unlit);
  EXPECT_TRUE(unlit->IsValid()) << unlit->Error();
  EXPECT_EQ(unlit->Name(), "Kelvaron/Unlit");
  EXPECT_TRUE(unlit->HasProperty("_Color"));
  EXPECT_FALSE(unlit->HasProperty("_Nothing"));
  // The same pointer comes back, so materials that name the same shader share one object.
  EXPECT_EQ(Shader::Find(assets, "Kelvaron/Unlit"), unlit);  // cached
  std::string error;
  // An unknown name gives null and an error that repeats the name, so the caller can tell which
  // one was wrong.
  EXPECT_FALSE(Shader::Find(assets, "No/Such Shader", &error));
  EXPECT_NE(error.find("No/Such Shader"), std::string::npos);
}

TEST(ShaderTest, FilesThatDeclareANameAreFoundByIt) {
  const auto root = std::filesystem::temp_directory_path() / "kelvaron_shader_index";
  std::filesystem::create_directories(root / "shaders" / "effects");
  // The #shader line comes after a comment, and its name holds a slash, a space and a full stop.
  // All of it up to the end of the line belongs to the name.
  std::ofstream(root / "shaders" / "effects" / "visual.glsl")
      << "// A depth view.\n#shader Hidden/Depth Visual.\n#pass P\n#fragment\nvoid main() {}\n";
  std::ofstream(root / "shaders" / "index.json") << R"({"Listed/One": "effects/visual.glsl"})";
  Assets assets;
  // Set before the first lookup, so that names are searched for in the files just written.
  assets.SetRoot(root);
  // The index does not list this name, and the file lies in a subfolder, so it can only be found
  // by its own declaration.
  auto declared = Shader::Find(assets, "Hidden/Depth Visual.");
  ASSERT_TRUE(declared);
  EXPECT_TRUE(declared->IsValid()) << declared->Error();
  // Paths in the index are relative to the shaders folder. Both names lead to one file and must
  // not load it twice.
  EXPECT_EQ(Shader::Find(assets, "Listed/One"), declared);  // the same file, one asset
  std::filesystem::remove_all(root);
}

TEST(ShaderTest, ABadIndexEntryIsNamedAndTheOthersStillWork) {
  const auto root = std::filesystem::temp_directory_path() / "kelvaron_shader_bad_index";
  std::filesystem::create_directories(root / "shaders");
  std::ofstream(root / "shaders" / "one.glsl") << "#pass P\n#fragment\nvoid main() {}\n";
  // The value 3 is not a file name. The bad entry stands beside a good one to show that it does
  // not spoil the rest of the index.
  std::ofstream(root / "shaders" / "index.json") << R"({"Bad/Entry": 3, "Good/One": "one.glsl"})";
  Assets assets;
  assets.SetRoot(root);
  // Has to be in place before the lookup, during which the bad entry is reported.
  LogCapture log;
  EXPECT_TRUE(Shader::Find(assets, "Good/One"));
  // In a JSON pointer a slash inside a key is written ~1, so the key Bad/Entry appears as
  // Bad~1Entry. The message repeats the plain name for the reader.
  EXPECT_TRUE(log.Contains("index.json: /Bad~1Entry (shader \"Bad/Entry\"): expected the shader's file"))
      << (log.Entries().empty() ? "" : log.Entries()[0].message);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kelvaron
