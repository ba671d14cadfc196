/*
 * Holds what a draw needs besides geometry: a shader, property values, keywords and an optional
 * queue. The shader is either given directly or named and looked up on first request, with the
 * outcome remembered even when nothing was found. Named accessors turn the name into an id and go
 * to one property sheet, and the getters supply a default when the sheet has no value.
 */
#include "engine/rendering/material.hpp"

#include "core/log.hpp"
#include "engine/rendering/render_state.hpp"
#include "engine/rendering/shader.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {

Material::Material(std::shared_ptr<Shader> shader) { SetShader(std::move(shader)); }

Material::Material(std::string shaderName) { SetShaderName(std::move(shaderName)); }

// Object is default-constructed rather than copied, so the copy does not take over the source's
// base state; the name is set separately. The lookup flag is copied too, so a failed shader lookup
// is not retried by the copy.
Material::Material(const Material& other)
    : Object(),
      shader_(other.shader_),
      shaderName_(other.shaderName_),
      shaderLookedUp_(other.shaderLookedUp_),
      props_(other.props_),
      keywords_(other.keywords_),
      renderQueue_(other.renderQueue_) {
  SetName(other.Name() + " (Instance)");
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
  shader_ = std::move(shader);
  // Reads the name from shader_ because the parameter has been moved from. A null shader clears
  // the name, and with the flag set below no lookup follows.
  shaderName_ = shader_ ? shader_->Name() : std::string();
  shaderLookedUp_ = true;
  if (shader_ && Name().empty()) SetName(shader_->Name());
}

void Material::SetShaderName(std::string name) {
  shaderName_ = std::move(name);
  shader_.reset();
  // Clearing the flag allows a fresh lookup, so setting the same name again retries one that
  // failed.
  shaderLookedUp_ = false;
  if (Name().empty()) SetName(shaderName_);
}

const std::shared_ptr<Shader>& Material::SharedShader() const {
  if (!shader_ && !shaderLookedUp_ && !shaderName_.empty()) {
    // Set before the search so that a name that finds nothing is tried once, not on each call. The
    // cached fields are mutable because this runs from const getters.
    shaderLookedUp_ = true;
    shader_ = Shader::Find(shaderName_);
  }
  return shader_;
}

int Material::PassCount() const { return shader_ ? shader_->PassCount() : 0; }

int Material::RenderQueue() const {
  // Zero is a valid explicit queue; a negative value defers to the shader, and without a shader
  // the geometry queue applies.
  if (renderQueue_ >= 0) return renderQueue_;
  return GetShader() ? GetShader()->RenderQueue() : RenderQueue::kGeometry;
}

bool Material::HasProperty(const std::string& name) const {
  if (Shader* shader = GetShader()) return shader->HasProperty(name);
  return props_.Has(PropertyToId(name));
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> t) {
  props_.SetTexture(PropertyToId(name), std::move(t));
}

void Material::SetTexture(const std::string& name, Texture* t) {
  std::shared_ptr<Texture> shared;
  if (t) {
    // The raw pointer is turned back into shared ownership through the object's own weak
    // reference. If no shared_ptr owns it, the lock yields null and the property keeps its
    // previous value. A null argument skips this and is stored as a null texture.
    shared = std::dynamic_pointer_cast<Texture>(t->weak_from_this().lock());
    if (!shared) {
      Log::Error("Material::SetTexture(\"" + name + "\"): the texture is not shared-owned; ignored");
      return;
    }
  }
  SetTexture(name, std::move(shared));
}

void Material::SetFloatArray(const std::string& name, std::vector<float> v) {
  props_.SetFloatArray(PropertyToId(name), std::move(v));
}

void Material::SetVectorArray(const std::string& name, std::vector<Vec4> v) {
  props_.SetVectorArray(PropertyToId(name), std::move(v));
}

float Material::GetFloat(const std::string& name) const {
  return props_.GetFloat(PropertyToId(name)).value_or(0.0f);
}

int Material::GetInt(const std::string& name) const {
  return props_.GetInt(PropertyToId(name)).value_or(0);
}

Vec4 Material::GetVector(const std::string& name) const {
  return props_.GetVector(PropertyToId(name)).value_or(Vec4(0.0f));
}

Color Material::GetColor(const std::string& name) const {
  // Colours are read from the same vector values as GetVector.
  return Color::FromVec4(props_.GetVector(PropertyToId(name)).value_or(Vec4(0.0f)));
}

Mat4 Material::GetMatrix(const std::string& name) const {
  // An unset matrix reads as identity, not as zeros.
  return props_.GetMatrix(PropertyToId(name)).value_or(Mat4(1.0f));
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
  const TextureSlot* slot = props_.GetTextureSlot(PropertyToId(name));
  return slot ? slot->texture : nullptr;
}

Vec2 Material::GetTextureScale(const std::string& name) const {
  const TextureSlot* slot = props_.GetTextureSlot(PropertyToId(name));
  // The defaults, scale 1 and offset 0, leave texture coordinates unchanged.
  return slot ? slot->scale : Vec2(1.0f);
}

Vec2 Material::GetTextureOffset(const std::string& name) const {
  const TextureSlot* slot = props_.GetTextureSlot(PropertyToId(name));
  return slot ? slot->offset : Vec2(0.0f);
}

std::vector<float> Material::GetFloatArray(const std::string& name) const {
  const auto* v = props_.GetFloatArray(PropertyToId(name));
  return v ? *v : std::vector<float>{};
}

std::vector<Vec4> Material::GetVectorArray(const std::string& name) const {
  const auto* v = props_.GetVectorArray(PropertyToId(name));
  return v ? *v : std::vector<Vec4>{};
}

// Replaces both sets outright rather than merging, so values held here but not in the other
// material are lost. The render queue and name stay as they are.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  props_ = other.props_;
  keywords_ = other.keywords_;
}

}  // namespace kelvaron
