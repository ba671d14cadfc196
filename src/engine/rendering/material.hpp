#pragma once
// A material: a shader plus the named property values and keywords it is drawn with. Renderers
// share materials; a renderer's own instance is a copy (the copy constructor).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/math.hpp"
#include "engine/object.hpp"
#include "engine/rendering/shader_properties.hpp"

namespace kelvaron {

class Shader;
class Texture;

class Material : public Object {
 public:
  Material() = default;
  explicit Material(std::shared_ptr<Shader> shader);
  // A shader by name, found through the current engine's assets when first needed.
  explicit Material(std::string shaderName);
  // A copy with the same shader, properties, keywords and queue; named "<name> (Instance)".
  Material(const Material& other);
  Material& operator=(const Material&) = delete;
  std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

  Shader* GetShader() const { return SharedShader().get(); }
  const std::shared_ptr<Shader>& SharedShader() const;
  void SetShader(std::shared_ptr<Shader> shader);
  const std::string& ShaderName() const { return _shaderName; }
  void SetShaderName(std::string name);
  int PassCount() const;

  // The queue set on the material, or the shader's when none is set (-1).
  int RenderQueue() const;
  void SetRenderQueue(int queue) { _renderQueue = queue; }

  // Whether the shader declares the property (without a shader: whether the material holds it).
  bool HasProperty(const std::string& name) const;

  void SetFloat(const std::string& name, float v) { _props.SetFloat(PropertyToId(name), v); }
  void SetFloat(int id, float v) { _props.SetFloat(id, v); }
  void SetInt(const std::string& name, int v) { _props.SetInt(PropertyToId(name), v); }
  void SetInt(int id, int v) { _props.SetInt(id, v); }
  void SetVector(const std::string& name, const Vec4& v) { _props.SetVector(PropertyToId(name), v); }
  void SetVector(int id, const Vec4& v) { _props.SetVector(id, v); }
  void SetColor(const std::string& name, const Color& c) { _props.SetColor(PropertyToId(name), c); }
  void SetColor(int id, const Color& c) { _props.SetColor(id, c); }
  void SetMatrix(const std::string& name, const Mat4& m) { _props.SetMatrix(PropertyToId(name), m); }
  void SetMatrix(int id, const Mat4& m) { _props.SetMatrix(id, m); }
  void SetTexture(const std::string& name, std::shared_ptr<Texture> t);
  void SetTexture(int id, std::shared_ptr<Texture> t) { _props.SetTexture(id, std::move(t)); }
  // For textures owned elsewhere through shared_ptr (engine objects always are).
  void SetTexture(const std::string& name, Texture* t);
  void SetTextureScale(const std::string& name, Vec2 s) { _props.SetTextureScale(PropertyToId(name), s); }
  void SetTextureOffset(const std::string& name, Vec2 o) { _props.SetTextureOffset(PropertyToId(name), o); }
  void SetFloatArray(const std::string& name, std::vector<float> v);
  void SetVectorArray(const std::string& name, std::vector<Vec4> v);

  // Unset properties read as zero (colours as clear black, textures as null, scale as one).
  float GetFloat(const std::string& name) const;
  int GetInt(const std::string& name) const;
  Vec4 GetVector(const std::string& name) const;
  Color GetColor(const std::string& name) const;
  Mat4 GetMatrix(const std::string& name) const;
  std::shared_ptr<Texture> GetTexture(const std::string& name) const;
  Vec2 GetTextureScale(const std::string& name) const;
  Vec2 GetTextureOffset(const std::string& name) const;
  std::vector<float> GetFloatArray(const std::string& name) const;
  std::vector<Vec4> GetVectorArray(const std::string& name) const;

  // "_MainTex" and "_Color", the properties most shaders share.
  std::shared_ptr<Texture> MainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
  Color GetMainColor() const { return GetColor("_Color"); }
  void SetMainColor(const Color& c) { SetColor("_Color", c); }

  void EnableKeyword(const std::string& keyword) { _keywords.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { _keywords.erase(keyword); }
  void SetKeyword(const std::string& keyword, bool on) {
    on ? EnableKeyword(keyword) : DisableKeyword(keyword);
  }
  bool IsKeywordEnabled(const std::string& keyword) const { return _keywords.count(keyword) != 0; }
  const std::set<std::string>& Keywords() const { return _keywords; }

  // Takes every property and keyword of `other` (the shader stays).
  void CopyPropertiesFromMaterial(const Material& other);

  const PropertySheet& Properties() const { return _props; }
  PropertySheet& MutableProperties() { return _props; }

 private:
  mutable std::shared_ptr<Shader> _shader;
  std::string _shaderName;
  mutable bool _shaderLookedUp = false;  // a missing named shader is reported once
  PropertySheet _props;
  std::set<std::string> _keywords;
  int _renderQueue = -1;
};

}  // namespace kelvaron
