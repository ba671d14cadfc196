/*
 * Keeps the process-wide table that gives property names their integer ids, and the lookups of
 * PropertySheet, which stores one variant value per id. The typed getters go through Find and
 * report a missing id and a value of another type in the same way, as nullopt or null.
 */
#include "engine/rendering/shader_properties.hpp"

#include "engine/rendering/texture.hpp"

namespace kelvaron {
namespace {
// The two members mirror each other: names[ids[n]] is n for each registered name. Entries are not
// removed, so an id stays valid once given out.
struct PropertyNames {
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};
// The name table is class-level by nature: ids must agree between every material and shader.
PropertyNames& Names() {
  static PropertyNames table;
  return table;
}
}  // namespace

int PropertyToId(const std::string& name) {
  auto& table = Names();
  // The current count is the next free id: the first name gets 0, the second 1, and asking for the
  // first again gives 0 and adds nothing.
  auto [it, added] = table.ids.try_emplace(name, static_cast<int>(table.names.size()));
  if (added) table.names.push_back(name);
  return it->second;
}

const std::string& PropertyName(int id) {
  static const std::string unknown;
  auto& table = Names();
  if (id < 0 || id >= static_cast<int>(table.names.size())) return unknown;
  // The reference points into a vector that may reallocate when a new name is registered, so copy
  // the string if it must last longer.
  return table.names[static_cast<std::size_t>(id)];
}

// Creates the slot, or replaces a value of another type with a default one. An existing slot is
// kept, so texture, scale and offset can be set in any order without losing each other.
TextureSlot& PropertySheet::Slot(int id) {
  auto it = _values.find(id);
  if (it == _values.end() || !std::holds_alternative<TextureSlot>(it->second))
    it = _values.insert_or_assign(id, TextureSlot{}).first;
  return std::get<TextureSlot>(it->second);
}

void PropertySheet::SetTexture(int id, std::shared_ptr<Texture> texture) {
  Slot(id).texture = std::move(texture);
}

const PropertyValue* PropertySheet::Find(int id) const {
  // The pointer survives insertions of other ids, but not Remove or Clear.
  auto it = _values.find(id);
  return it == _values.end() ? nullptr : &it->second;
}

std::optional<float> PropertySheet::GetFloat(int id) const {
  const PropertyValue* v = Find(id);
  if (!v) return std::nullopt;
  if (auto* f = std::get_if<float>(v)) return *f;
  if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
  return std::nullopt;
}

std::optional<int> PropertySheet::GetInt(int id) const {
  const PropertyValue* v = Find(id);
  if (!v) return std::nullopt;
  if (auto* i = std::get_if<int>(v)) return *i;
  // The cast cuts toward zero: 2.7 reads as 2 and -2.7 as -2.
  if (auto* f = std::get_if<float>(v)) return static_cast<int>(*f);
  return std::nullopt;
}

std::optional<Vec4> PropertySheet::GetVector(int id) const {
  const PropertyValue* v = Find(id);
  if (auto* vec = v ? std::get_if<Vec4>(v) : nullptr) return *vec;
  return std::nullopt;
}

std::optional<Mat4> PropertySheet::GetMatrix(int id) const {
  const PropertyValue* v = Find(id);
  if (auto* m = v ? std::get_if<Mat4>(v) : nullptr) return *m;
  return std::nullopt;
}

const TextureSlot* PropertySheet::GetTextureSlot(int id) const {
  const PropertyValue* v = Find(id);
  return v ? std::get_if<TextureSlot>(v) : nullptr;
}

Texture* PropertySheet::GetTexture(int id) const {
  const TextureSlot* slot = GetTextureSlot(id);
  // Null means either no slot or a slot without a texture, for instance one where only the scale
  // was set; GetTextureSlot tells them apart.
  return slot ? slot->texture.get() : nullptr;
}

const std::vector<float>* PropertySheet::GetFloatArray(int id) const {
  const PropertyValue* v = Find(id);
  return v ? std::get_if<std::vector<float>>(v) : nullptr;
}

const std::vector<Vec4>* PropertySheet::GetVectorArray(int id) const {
  const PropertyValue* v = Find(id);
  return v ? std::get_if<std::vector<Vec4>>(v) : nullptr;
}

GpuBuffer* PropertySheet::GetBuffer(int id) const {
  const PropertyValue* v = Find(id);
  auto* b = v ? std::get_if<std::shared_ptr<GpuBuffer>>(v) : nullptr;
  return b ? b->get() : nullptr;
}

}  // namespace kelvaron
