/*
 * Ties a shader to the property values and keywords it is drawn with. The shader is either given
 * directly or named and looked up on first use through SharedShader, which caches the result.
 * Property access by name converts the name to an id and goes to one property sheet, and the
 * getters supply a default when the sheet has no value.
 */
#include "engine/rendering/material.hpp"

#include "core/log.hpp"
#include "engine/rendering/render_state.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {

Material::Material(std::shared_ptr<Shader> shader) { SetShader(std::move(shader)); }

Material::Material(std::string shaderName) { SetShaderName(std::move(shaderName)); }

// The Object base is built afresh rather than copied, so the copy gets only the name set below.
// Property values are independent afterwards, but the shader and textures are shared. Copying a
// copy appends the suffix again.
Material::Material(const Material& other)
    : Object(),
      _shader(other._shader),
      _shaderName(other._shaderName),
      _shaderLookedUp(other._shaderLookedUp),
      _props(other._props),
      _keywords(other._keywords),
      _renderQueue(other._renderQueue) {
  SetName(other.Name() + " (Instance)");
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
  _shader = std::move(shader);
  _shaderName = _shader ? _shader->Name() : std::string();
  // A shader given directly, even null, counts as settled, so SharedShader does not search by
  // name.
  _shaderLookedUp = true;
  if (_shader && Name().empty()) SetName(_shader->Name());
}

void Material::SetShaderName(std::string name) {
  _shaderName = std::move(name);
  _shader.reset();
  // Allows one new lookup for the new name; the old shader was dropped above so that it cannot be
  // returned in its place.
  _shaderLookedUp = false;
  if (Name().empty()) SetName(_shaderName);
}

const std::shared_ptr<Shader>& Material::SharedShader() const {
  if (!_shader && !_shaderLookedUp && !_shaderName.empty()) {
    // Set before the search so that a shader that cannot be found is not searched for again on
    // every call. The cached members are mutable because this runs from const getters.
    _shaderLookedUp = true;
    _shader = Shader::Find(_shaderName);
  }
  return _shader;
}

int Material::PassCount() const { return _shader ? _shader->PassCount() : 0; }

int Material::RenderQueue() const {
  // Zero is a valid explicit queue; any negative value means unset.
  if (_renderQueue >= 0) return _renderQueue;
  // Name lookup before :: ignores functions, so RenderQueue::kGeometry does not refer to this
  // method.
  return GetShader() ? GetShader()->RenderQueue() : RenderQueue::kGeometry;
}

bool Material::HasProperty(const std::string& name) const {
  // With a shader present its declarations alone decide, even if the material holds a value under
  // that name.
  if (Shader* shader = GetShader()) return shader->HasProperty(name);
  return _props.Has(PropertyToId(name));
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> t) {
  _props.SetTexture(PropertyToId(name), std::move(t));
}

void Material::SetTexture(const std::string& name, Texture* t) {
  std::shared_ptr<Texture> shared;
  // A null pointer is stored as a null texture, whereas a texture without a shared owner returns
  // early and leaves the previous one in place.
  if (t) {
    shared = std::dynamic_pointer_cast<Texture>(t->weak_from_this().lock());
    if (!shared) {
      Log::Error("Material::SetTexture(\"" + name + "\"): the texture is not shared-owned; ignored");
      return;
    }
  }
  SetTexture(name, std::move(shared));
}

void Material::SetFloatArray(const std::string& name, std::vector<float> v) {
  _props.SetFloatArray(PropertyToId(name), std::move(v));
}

void Material::SetVectorArray(const std::string& name, std::vector<Vec4> v) {
  _props.SetVectorArray(PropertyToId(name), std::move(v));
}

float Material::GetFloat(const std::string& name) const {
  return _props.GetFloat(PropertyToId(name)).value_or(0.0f);
}

int Material::GetInt(const std::string& name) const {
  return _props.GetInt(PropertyToId(name)).value_or(0);
}

Vec4 Material::GetVector(const std::string& name) const {
  return _props.GetVector(PropertyToId(name)).value_or(Vec4(0.0f));
}

Color Material::GetColor(const std::string& name) const {
  return Color::FromVec4(_props.GetVector(PropertyToId(name)).value_or(Vec4(0.0f)));
}

Mat4 Material::GetMatrix(const std::string& name) const {
  // An unset matrix reads as the identity, not as zeros.
  return _props.GetMatrix(PropertyToId(name)).value_or(Mat4(1.0f));
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
  const TextureSlot* slot = _props.GetTextureSlot(PropertyToId(name));
  // Null means either that there is no slot or that the slot has no texture.
  return slot ? slot->texture : nullptr;
}

Vec2 Material::GetTextureScale(const std::string& name) const {
  const TextureSlot* slot = _props.GetTextureSlot(PropertyToId(name));
  // Scale 1 and, below, offset 0 leave texture coordinates unchanged.
  return slot ? slot->scale : Vec2(1.0f);
}

Vec2 Material::GetTextureOffset(const std::string& name) const {
  const TextureSlot* slot = _props.GetTextureSlot(PropertyToId(name));
  return slot ? slot->offset : Vec2(0.0f);
}

std::vector<float> Material::GetFloatArray(const std::string& name) const {
  const auto* v = _props.GetFloatArray(PropertyToId(name));
  return v ? *v : std::vector<float>{};
}

std::vector<Vec4> Material::GetVectorArray(const std::string& name) const {
  const auto* v = _props.GetVectorArray(PropertyToId(name));
  return v ? *v : std::vector<Vec4>{};
}

void Material::CopyPropertiesFromMaterial(const Material& other) {
  // Replaces the whole sheet instead of merging, so properties only this material had are lost.
  // The render queue and name stay.
  _props = other._props;
  _keywords = other._keywords;
}

}  // namespace kelvaron
