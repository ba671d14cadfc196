#pragma once
// Named shader properties: the values that materials, compute shaders and the global table hand to
// shaders. Names map to small integer ids once, so hot paths compare ints.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/math.hpp"

namespace kelvaron {

class Texture;
class GpuBuffer;

// The id of a property name; the same name always gives the same id.
int PropertyToId(const std::string& name);
const std::string& PropertyName(int id);

// A texture with the scale and offset that shaders receive as "<name>_ST".
struct TextureSlot {
  std::shared_ptr<Texture> texture;
  Vec2 scale{1.0f};
  Vec2 offset{0.0f};
};

using PropertyValue = std::variant<float, int, Vec4, Mat4, TextureSlot, std::vector<float>,
                                   std::vector<Vec4>, std::shared_ptr<GpuBuffer>>;

// A table of property values by id. Colours are stored as vectors, as shaders see them.
class PropertySheet {
 public:
  void SetFloat(int id, float v) { _values[id] = v; }
  void SetInt(int id, int v) { _values[id] = v; }
  void SetVector(int id, const Vec4& v) { _values[id] = v; }
  void SetColor(int id, const Color& c) { _values[id] = c.ToVec4(); }
  void SetMatrix(int id, const Mat4& m) { _values[id] = m; }
  void SetTexture(int id, std::shared_ptr<Texture> texture);
  void SetTextureScale(int id, Vec2 scale) { Slot(id).scale = scale; }
  void SetTextureOffset(int id, Vec2 offset) { Slot(id).offset = offset; }
  void SetFloatArray(int id, std::vector<float> v) { _values[id] = std::move(v); }
  void SetVectorArray(int id, std::vector<Vec4> v) { _values[id] = std::move(v); }
  void SetBuffer(int id, std::shared_ptr<GpuBuffer> buffer) { _values[id] = std::move(buffer); }

  // Numbers convert between float and int on read, as shaders convert them.
  std::optional<float> GetFloat(int id) const;
  std::optional<int> GetInt(int id) const;
  std::optional<Vec4> GetVector(int id) const;
  std::optional<Mat4> GetMatrix(int id) const;
  Texture* GetTexture(int id) const;
  const TextureSlot* GetTextureSlot(int id) const;
  const std::vector<float>* GetFloatArray(int id) const;
  const std::vector<Vec4>* GetVectorArray(int id) const;
  GpuBuffer* GetBuffer(int id) const;

  const PropertyValue* Find(int id) const;
  bool Has(int id) const { return _values.count(id) != 0; }
  void Remove(int id) { _values.erase(id); }
  void Clear() { _values.clear(); }
  const std::unordered_map<int, PropertyValue>& Values() const { return _values; }

 private:
  TextureSlot& Slot(int id);
  std::unordered_map<int, PropertyValue> _values;
};

}  // namespace kelvaron
