#pragma once
// A material: a shader (by name) and named properties of every kind shaders read, keywords and a
// render queue. Renderers hand out their own copy (Renderer material) or the shared one.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/math.hpp"
#include "engine/object.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {

struct TextureProperty {
  std::shared_ptr<Texture> texture;
  Vec2 scale{1.0f};
  Vec2 offset{0.0f};
};

using MaterialValue = std::variant<float, int, Vec4, Color, Mat4, TextureProperty,
                                   std::vector<float>, std::vector<Vec4>>;

class Material : public Object {
 public:
  Material() = default;
  explicit Material(std::string shaderName) : shaderName_(std::move(shaderName)) {}
  // A copy with the same shader, properties, keywords and queue.
  std::shared_ptr<Material> Clone() const;

  const std::string& ShaderName() const { return shaderName_; }
  void SetShaderName(std::string name);
  int RenderQueue() const { return renderQueue_; }
  void SetRenderQueue(int queue) { renderQueue_ = queue; }

  // Properties the shader declares (set by the device when the shader loads) or that were set.
  bool HasProperty(const std::string& name) const;
  void DeclareProperty(const std::string& name) { declared_.insert(name); }

  void SetFloat(const std::string& name, float v) { Set(name, v); }
  void SetInt(const std::string& name, int v) { Set(name, v); }
  void SetVector(const std::string& name, const Vec4& v) { Set(name, v); }
  void SetColor(const std::string& name, const Color& v) { Set(name, v); }
  void SetMatrix(const std::string& name, const Mat4& v) { Set(name, v); }
  void SetTexture(const std::string& name, std::shared_ptr<Texture> t);
  void SetTextureScale(const std::string& name, Vec2 scale);
  void SetTextureOffset(const std::string& name, Vec2 offset);
  void SetFloatArray(const std::string& name, std::vector<float> v) { Set(name, std::move(v)); }
  void SetVectorArray(const std::string& name, std::vector<Vec4> v) { Set(name, std::move(v)); }

  float GetFloat(const std::string& name) const;
  int GetInt(const std::string& name) const;
  Vec4 GetVector(const std::string& name) const;
  Color GetColor(const std::string& name) const;
  Mat4 GetMatrix(const std::string& name) const;
  std::shared_ptr<Texture> GetTexture(const std::string& name) const;
  const MaterialValue* Find(const std::string& name) const;
  const std::map<std::string, MaterialValue>& Properties() const { return properties_; }

  // The main texture is "_MainTex".
  std::shared_ptr<Texture> MainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

  void EnableKeyword(const std::string& k) { keywords_.insert(k); }
  void DisableKeyword(const std::string& k) { keywords_.erase(k); }
  bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }
  const std::set<std::string>& Keywords() const { return keywords_; }

 private:
  void Set(const std::string& name, MaterialValue v) { properties_[name] = std::move(v); }
  std::string shaderName_;
  int renderQueue_ = 2000;
  std::map<std::string, MaterialValue> properties_;
  std::set<std::string> declared_;
  std::set<std::string> keywords_;
};

}  // namespace kelvaron
