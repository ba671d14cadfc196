#pragma once
// A linked GL program and the binding of named shader properties to it: every active uniform is
// set from the first property sheet that holds its name, samplers get consecutive texture units,
// and shader storage blocks are bound to buffers by block name.
#include <epoxy/gl.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "backends/gl/gl_context.hpp"
#include "engine/rendering/shader_properties.hpp"

namespace kelvaron {

class Texture;

struct GlStage {
  GLenum type;  // GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER
  std::string source;
};

class GlProgram {
 public:
  // Compiles and links; null with `log` holding the compiler or linker messages.
  static std::unique_ptr<GlProgram> Build(const std::vector<GlStage>& stages, std::string& log);
  ~GlProgram();

  GLuint Id() const { return _program; }
  // Binds the program and sets its uniforms, textures and buffers from `sheets` (first match
  // wins). Samplers without a texture get `fallbackTexture` (a GL texture name).
  void Apply(std::initializer_list<const PropertySheet*> sheets, GLuint fallbackTexture) const;
  bool HasUniform(int propertyId) const;

 private:
  struct Uniform {
    int id;
    GLint location;
    GLenum type;
    GLint size;
    int unit = -1;        // texture unit of a sampler
    int textureOf = -1;   // "<tex>_ST" / "<tex>_TexelSize": the texture property they derive from
    bool texelSize = false;
    std::array<float, 16> initial{};
  };
  struct Block {
    int id;
    GLuint binding;
  };
  explicit GlProgram(GLuint program);
  void Introspect();
  void SetUniform(const Uniform& u, const PropertyValue& value) const;
  void RestoreInitial(const Uniform& u) const;

  GLuint _program;
  GlOwner _owner = GlContext::CurrentOwner();
  std::vector<Uniform> _uniforms;
  std::vector<Block> _blocks;
};

}  // namespace kelvaron
