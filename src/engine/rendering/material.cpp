#include "engine/rendering/material.hpp"

namespace kelvaron {

std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>(shaderName_);
  copy->renderQueue_ = renderQueue_;
  copy->properties_ = properties_;
  copy->declared_ = declared_;
  copy->keywords_ = keywords_;
  copy->SetName(Name() + " (Instance)");
  return copy;
}

void Material::SetShaderName(std::string name) { shaderName_ = std::move(name); }

bool Material::HasProperty(const std::string& name) const {
  return declared_.count(name) > 0 || properties_.count(name) > 0;
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> t) {
  auto it = properties_.find(name);
  if (it != properties_.end())
    if (auto* p = std::get_if<TextureProperty>(&it->second)) {
      p->texture = std::move(t);
      return;
    }
  properties_[name] = TextureProperty{std::move(t)};
}

void Material::SetTextureScale(const std::string& name, Vec2 scale) {
  auto* p = std::get_if<TextureProperty>(&properties_[name]);
  if (!p) properties_[name] = TextureProperty{nullptr, scale};
  else p->scale = scale;
}

void Material::SetTextureOffset(const std::string& name, Vec2 offset) {
  auto* p = std::get_if<TextureProperty>(&properties_[name]);
  if (!p) properties_[name] = TextureProperty{nullptr, Vec2(1.0f), offset};
  else p->offset = offset;
}

const MaterialValue* Material::Find(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : &it->second;
}

namespace {
template <typename T>
T Get(const Material& m, const std::string& name, T fallback) {
  const MaterialValue* v = m.Find(name);
  if (!v) return fallback;
  if (auto* t = std::get_if<T>(v)) return *t;
  return fallback;
}
}  // namespace

float Material::GetFloat(const std::string& name) const {
  const MaterialValue* v = Find(name);
  if (v)
    if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
  return Get<float>(*this, name, 0.0f);
}
int Material::GetInt(const std::string& name) const {
  const MaterialValue* v = Find(name);
  if (v)
    if (auto* f = std::get_if<float>(v)) return static_cast<int>(*f);
  return Get<int>(*this, name, 0);
}
Vec4 Material::GetVector(const std::string& name) const {
  const MaterialValue* v = Find(name);
  if (v)
    if (auto* c = std::get_if<Color>(v)) return c->ToVec4();
  return Get<Vec4>(*this, name, Vec4(0.0f));
}
Color Material::GetColor(const std::string& name) const {
  const MaterialValue* v = Find(name);
  if (v)
    if (auto* vec = std::get_if<Vec4>(v)) return Color::FromVec4(*vec);
  return Get<Color>(*this, name, Color::Black());
}
Mat4 Material::GetMatrix(const std::string& name) const { return Get<Mat4>(*this, name, Mat4(1.0f)); }
std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
  return Get<TextureProperty>(*this, name, {}).texture;
}

}  // namespace kelvaron
