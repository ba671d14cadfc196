// Shaders that do not build: the error names the shader and carries the compiler's log, and
// what they draw shows in magenta.
#include "core/log.hpp"
#include "gl_fixture.hpp"

namespace kelvaron::testing {
namespace {

// Draws into small targets with shaders that fail to compile or parse, then checks the log and the
// pixels. The device must carry on after a failure: the draw still happens, but in magenta. Each
// test captures the log or reads the shader's error text, then reads the target back as 32-bit
// RGBA values.
class ShaderFailureTest : public GlTest {};

TEST_F(ShaderFailureTest, ACompileErrorIsLoggedOnceAndDrawsMagenta) {
  LogCapture log;
  auto material = MaterialFrom("Quorrelin/Broken Shader", R"(
#pass Main
#fragment
out vec4 c;
void main() { c = vec4(notDeclared, 1.0); }
)");
  auto target = Target(8, 8);
  device().Blit(nullptr, target.get(), material.get(), 0);
  device().Blit(nullptr, target.get(), material.get(), 0);  // the failure is remembered
  ASSERT_EQ(log.Count(LogLevel::Error), 1);
  const std::string message = log.Messages(LogLevel::Error)[0];
  EXPECT_NE(message.find("Quorrelin/Broken Shader"), std::string::npos) << message;
  EXPECT_NE(message.find("notDeclared"), std::string::npos) << message;
  EXPECT_NE(message.find("magenta"), std::string::npos) << message;
  // Index 27 is pixel (3, 3) of the 8 x 8 target, well inside the drawn area.
  auto pixels = Read<std::uint32_t>(*target);
  EXPECT_EQ(pixels[27], 0xFFFF00FFu);  // RGBA bytes ff 00 ff ff
}

TEST_F(ShaderFailureTest, OnlyTheVariantThatFailsFallsBack) {
  LogCapture log;
  auto material = MaterialFrom("Test/Variants", R"(
#keywords BROKEN
#pass Main
#fragment
out vec4 c;
void main() {
#ifdef BROKEN
  c = oops;
#else
  c = vec4(0.0, 1.0, 0.0, 1.0);
#endif
}
)");
  auto target = Target(2, 2);
  device().Blit(nullptr, target.get(), material.get(), 0);
  EXPECT_EQ(Read<std::uint32_t>(*target)[0], 0xFF00FF00u);
  // The keyword selects another variant of the same shader. Only that one uses the undeclared
  // name, so the failure shows up now and not in the first draw.
  material->EnableKeyword("BROKEN");
  device().Blit(nullptr, target.get(), material.get(), 0);
  EXPECT_EQ(Read<std::uint32_t>(*target)[0], 0xFFFF00FFu);
  EXPECT_TRUE(log.Contains("[BROKEN]"));
  material->DisableKeyword("BROKEN");
  // The working variant must still draw green after the other one has failed.
  device().Blit(nullptr, target.get(), material.get(), 0);
  EXPECT_EQ(Read<std::uint32_t>(*target)[0], 0xFF00FF00u);
}

TEST_F(ShaderFailureTest, AShaderFileThatDoesNotParseDrawsMagenta) {
  auto shader = Shader::FromSource("Test/NoFragment", "#pass Main\n#state blend=sideways\n");
  EXPECT_FALSE(shader->IsValid());
  // The unknown blend mode is on the second line of the text, and the error has to give that line
  // number.
  EXPECT_NE(shader->Error().find(":2:"), std::string::npos) << shader->Error();
  Material material(shader);
  auto target = Target(2, 2);
  device().Blit(nullptr, target.get(), &material, 0);
  EXPECT_EQ(Read<std::uint32_t>(*target)[0], 0xFFFF00FFu);
}

}  // namespace
}  // namespace kelvaron::testing
