/*
 * Compiles and links shader stages into a program, lists its uniforms and storage blocks, and
 * fills them from property sheets before a draw. Build returns a program only after linking
 * succeeds, and Introspect then fixes texture units, block bindings and initial values once. Apply
 * walks that list, looks each property up in the sheets and passes it to SetUniform, or falls back
 * to a derived or initial value. Because uniform values persist in the program object between
 * draws, a single-valued uniform that no sheet sets is put back to its initial value.
 */
#include "backends/gl/gl_program.hpp"

#include <glm/gtc/type_ptr.hpp>

#include "backends/gl/gl_buffer.hpp"
#include "backends/gl/gl_texture.hpp"
#include "engine/rendering/gpu_buffer.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {
namespace {

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the terminating null and is 0 when there is no log. At least one
  // character is reserved, and the loop below trims nulls and newlines from the end, so an absent
  // log comes out empty.
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

const char* StageName(GLenum type) {
  switch (type) {
    case GL_VERTEX_SHADER: return "vertex";
    case GL_FRAGMENT_SHADER: return "fragment";
    case GL_COMPUTE_SHADER: return "compute";
  }
  return "shader";
}

// Strictly longer than the suffix, so that a uniform named just "_ST" is not taken for the scale
// and offset of a texture with an empty name.
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsSampler(GLenum type) {
  return type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW || type == GL_INT_SAMPLER_2D ||
         type == GL_UNSIGNED_INT_SAMPLER_2D;
}

}  // namespace

std::unique_ptr<GlProgram> GlProgram::Build(const std::vector<GlStage>& stages, std::string& log) {
  GLuint program = glCreateProgram();
  std::vector<GLuint> shaders;
  bool ok = true;
  for (const GlStage& stage : stages) {
    GLuint shader = glCreateShader(stage.type);
    const char* text = stage.source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      log += std::string(StageName(stage.type)) + " stage: " + ShaderLog(shader) + "\n";
      // Carries on after a failed stage so that the log gathers the errors of the others too;
      // linking is skipped.
      ok = false;
    }
    glAttachShader(program, shader);
    shaders.push_back(shader);
  }
  if (ok) {
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      log += "link: " + ProgramLog(program) + "\n";
      ok = false;
    }
  }
  // A linked program keeps its executable without the shader objects, so they are released here on
  // success and failure alike. Detaching first lets the delete take effect at once.
  for (GLuint s : shaders) {
    glDetachShader(program, s);
    glDeleteShader(s);
  }
  if (!ok) {
    glDeleteProgram(program);
    while (!log.empty() && log.back() == '\n') log.pop_back();
    return nullptr;
  }
  std::unique_ptr<GlProgram> result(new GlProgram(program));
  result->Introspect();
  return result;
}

GlProgram::GlProgram(GLuint program) : _program(program) {}

GlProgram::~GlProgram() {
  // Release switches to the context the program was made in, or skips the delete when that context
  // has gone.
  _owner.Release([this] { glDeleteProgram(_program); });
}

void GlProgram::Introspect() {
  GLint count = 0;
  glGetProgramInterfaceiv(_program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
  int nextUnit = 0;
  for (GLint i = 0; i < count; ++i) {
    const GLenum props[] = {GL_NAME_LENGTH, GL_TYPE, GL_ARRAY_SIZE, GL_LOCATION, GL_BLOCK_INDEX};
    // Filled in the order of `props`: name length, type, array size, location, block index.
    GLint values[5] = {};
    glGetProgramResourceiv(_program, GL_UNIFORM, static_cast<GLuint>(i), 5, props, 5, nullptr,
                           values);
    if (values[3] < 0 || values[4] >= 0) continue;  // in a block, or not settable
    std::string name(static_cast<std::size_t>(values[0]), '\0');
    glGetProgramResourceName(_program, GL_UNIFORM, static_cast<GLuint>(i), values[0], nullptr,
                             name.data());
    // The reported length counts the terminating null, which would otherwise stay in the string
    // and give a different property id.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    // Arrays are reported with their first element, so "weights[0]" becomes "weights", the name
    // that callers set.
    if (auto bracket = name.find('['); bracket != std::string::npos) name.resize(bracket);
    Uniform u{PropertyToId(name), values[3], static_cast<GLenum>(values[1]), values[2]};
    // The linked value (zero, or the initialiser in the code), restored when nothing sets it.
    if (u.size == 1) glGetUniformfv(_program, u.location, u.initial.data());
    if (IsSampler(u.type)) {
      // Units are numbered in the order samplers are met and kept for the program's lifetime;
      // Apply binds textures to the same numbers.
      u.unit = nextUnit++;
    } else if (EndsWith(name, "_ST")) {
      // "_MainTex_ST" is tied to "_MainTex", so Apply can work out its value from that texture's
      // slot when no sheet sets it directly.
      u.textureOf = PropertyToId(name.substr(0, name.size() - 3));
    } else if (EndsWith(name, "_TexelSize")) {
      u.textureOf = PropertyToId(name.substr(0, name.size() - 10));
      u.texelSize = true;
    }
    _uniforms.push_back(u);
  }
  GLint blocks = 0;
  glGetProgramInterfaceiv(_program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    char name[256] = {};
    glGetProgramResourceName(_program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i),
                             sizeof name, nullptr, name);
    // The block's own index serves as its binding point, which keeps the blocks of one program
    // from sharing one.
    const auto binding = static_cast<GLuint>(i);
    glShaderStorageBlockBinding(_program, static_cast<GLuint>(i), binding);
    _blocks.push_back({PropertyToId(name), binding});
  }
}

bool GlProgram::HasUniform(int propertyId) const {
  for (const Uniform& u : _uniforms)
    if (u.id == propertyId) return true;
  return false;
}

// Converts a property to the type the shader declares: a float of 2.7 reaches an int uniform as 2,
// and a Vec4 gives a vec2 its x and y. A pairing not covered here sets nothing. The
// glProgramUniform calls name the program, so it need not be the one in use.
void GlProgram::SetUniform(const Uniform& u, const PropertyValue& value) const {
  const GLuint p = _program;
  const GLint loc = u.location;
  if (auto* f = std::get_if<float>(&value)) {
    if (u.type == GL_INT || u.type == GL_BOOL) glProgramUniform1i(p, loc, static_cast<int>(*f));
    else if (u.type == GL_FLOAT) glProgramUniform1f(p, loc, *f);
  } else if (auto* i = std::get_if<int>(&value)) {
    if (u.type == GL_INT || u.type == GL_BOOL) glProgramUniform1i(p, loc, *i);
    else if (u.type == GL_FLOAT) glProgramUniform1f(p, loc, static_cast<float>(*i));
  } else if (auto* v = std::get_if<Vec4>(&value)) {
    switch (u.type) {
      case GL_FLOAT: glProgramUniform1f(p, loc, v->x); break;
      case GL_FLOAT_VEC2: glProgramUniform2f(p, loc, v->x, v->y); break;
      case GL_FLOAT_VEC3: glProgramUniform3f(p, loc, v->x, v->y, v->z); break;
      case GL_FLOAT_VEC4: glProgramUniform4f(p, loc, v->x, v->y, v->z, v->w); break;
      case GL_INT_VEC2: glProgramUniform2i(p, loc, int(v->x), int(v->y)); break;
      case GL_INT_VEC4: glProgramUniform4i(p, loc, int(v->x), int(v->y), int(v->z), int(v->w)); break;
      default: break;
    }
  } else if (auto* m = std::get_if<Mat4>(&value)) {
    if (u.type == GL_FLOAT_MAT4) glProgramUniformMatrix4fv(p, loc, 1, GL_FALSE, glm::value_ptr(*m));
    else if (u.type == GL_FLOAT_MAT3) {
      // Keeps the upper-left 3 x 3 part, dropping the translation.
      const glm::mat3 m3(*m);
      glProgramUniformMatrix3fv(p, loc, 1, GL_FALSE, glm::value_ptr(m3));
    }
  } else if (auto* fa = std::get_if<std::vector<float>>(&value)) {
    // Cut to the shorter of the two lengths: 20 floats for an array of 16 set 16, while 4 set the
    // first four and leave the rest as they were.
    const auto n = static_cast<GLsizei>(std::min<std::size_t>(fa->size(), u.size));
    if (u.type == GL_FLOAT && n > 0) glProgramUniform1fv(p, loc, n, fa->data());
  } else if (auto* va = std::get_if<std::vector<Vec4>>(&value)) {
    const auto n = static_cast<GLsizei>(std::min<std::size_t>(va->size(), u.size));
    if (u.type == GL_FLOAT_VEC4 && n > 0) glProgramUniform4fv(p, loc, n, glm::value_ptr((*va)[0]));
  }
}

void GlProgram::RestoreInitial(const Uniform& u) const {
  const float* f = u.initial.data();
  const GLuint p = _program;
  const GLint loc = u.location;
  switch (u.type) {
    case GL_FLOAT: glProgramUniform1f(p, loc, f[0]); break;
    case GL_FLOAT_VEC2: glProgramUniform2fv(p, loc, 1, f); break;
    case GL_FLOAT_VEC3: glProgramUniform3fv(p, loc, 1, f); break;
    case GL_FLOAT_VEC4: glProgramUniform4fv(p, loc, 1, f); break;
    case GL_FLOAT_MAT3: glProgramUniformMatrix3fv(p, loc, 1, GL_FALSE, f); break;
    case GL_FLOAT_MAT4: glProgramUniformMatrix4fv(p, loc, 1, GL_FALSE, f); break;
    case GL_INT:
    // The initial value was read back as a float whatever the uniform's type, hence the cast.
    case GL_BOOL: glProgramUniform1i(p, loc, static_cast<int>(f[0])); break;
    default: break;
  }
}

void GlProgram::Apply(std::initializer_list<const PropertySheet*> sheets,
                      GLuint fallbackTexture) const {
  glUseProgram(_program);
  // The order of the sheets is their priority: the first one holding the property wins. Null
  // sheets are passed over, so callers can leave out optional ones.
  auto find = [&](int id) -> const PropertyValue* {
    for (const PropertySheet* s : sheets)
      if (s)
        if (const PropertyValue* v = s->Find(id)) return v;
    return nullptr;
  };
  for (const Uniform& u : _uniforms) {
    const PropertyValue* value = find(u.id);
    if (u.unit >= 0) {
      // The fallback is bound when the property is absent, is not a texture or has an empty slot,
      // so that the unit does not keep a texture from an earlier draw.
      GLuint texture = fallbackTexture;
      const auto* slot = value ? std::get_if<TextureSlot>(value) : nullptr;
      if (slot && slot->texture) texture = GlTexture::Sync(*slot->texture).Id();
      glProgramUniform1i(_program, u.location, u.unit);
      glBindTextureUnit(static_cast<GLuint>(u.unit), texture);
      continue;
    }
    // A value set explicitly under the derived name wins over the one worked out from the texture.
    if (!value && u.textureOf >= 0) {
      // Derived from the texture: scale and offset, or 1 / size and size.
      const PropertyValue* tex = find(u.textureOf);
      const auto* slot = tex ? std::get_if<TextureSlot>(tex) : nullptr;
      Vec4 derived(1, 1, 0, 0);
      if (u.texelSize) {
        const float w = slot && slot->texture ? static_cast<float>(slot->texture->Width()) : 1.0f;
        const float h = slot && slot->texture ? static_cast<float>(slot->texture->Height()) : 1.0f;
        // For a 256 x 128 texture this gives (0.00390625, 0.0078125, 256, 128). Without a texture,
        // width and height count as 1, which avoids dividing by zero.
        derived = Vec4(1.0f / w, 1.0f / h, w, h);
      } else if (slot) {
        derived = Vec4(slot->scale, slot->offset);
      }
      SetUniform(u, PropertyValue(derived));
      continue;
    }
    if (value) SetUniform(u, *value);
    else if (u.size == 1) RestoreInitial(u);
  }
  for (const Block& b : _blocks) {
    const PropertyValue* value = find(b.id);
    const auto* buffer = value ? std::get_if<std::shared_ptr<GpuBuffer>>(value) : nullptr;
    if (!buffer || !*buffer) continue;
    // Tested before Sync, so that a released buffer is neither synchronised nor bound.
    if ((*buffer)->IsReleased()) continue;
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, b.binding, GlBuffer::Sync(**buffer).Id());
  }
}

}  // namespace kelvaron
