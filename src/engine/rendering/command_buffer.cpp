/*
 * Records rendering calls as values in one ordered list and draws nothing itself; whoever walks
 * Commands() replays them in the order they were made. Names become property ids at recording
 * time, so replay handles only ids. Meshes, materials and textures are held by shared_ptr inside
 * the commands, which keeps them alive until Clear() or the buffer's destruction.
 */
#include "engine/rendering/command_buffer.hpp"

#include "core/log.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"

namespace kelvaron {
namespace {
// Recovers the owning shared_ptr from a raw pointer, so a recorded command can keep the object
// alive. An object on the stack or in a unique_ptr has no such owner: lock() yields null, the
// error is logged and the caller gets null.
template <typename T>
std::shared_ptr<T> Shared(T* object) {
  if (!object) return nullptr;
  auto shared = std::dynamic_pointer_cast<T>(object->weak_from_this().lock());
  if (!shared) Log::Error("CommandBuffer: \"" + object->Name() + "\" is not shared-owned; ignored");
  return shared;
}
}  // namespace

RenderTargetIdentifier::RenderTargetIdentifier(Texture* texture) {
  if (!texture) return;
  _kind = Kind::Texture;
  _texture = Shared(texture);
  // Without an owner the identifier falls back to None, so Kind::Texture implies a non-null
  // texture here.
  if (!_texture) _kind = Kind::None;
}

void CommandBuffer::GetTemporaryRT(int id, int width, int height, int depthBits,
                                   FilterMode filter, TextureFormat format) {
  _commands.push_back(GetTemporaryRTCommand{id, width, height, depthBits, filter, format});
}

void CommandBuffer::ReleaseTemporaryRT(int id) { _commands.push_back(ReleaseTemporaryRTCommand{id}); }

void CommandBuffer::Blit(const RenderTargetIdentifier& source,
                         const RenderTargetIdentifier& destination,
                         std::shared_ptr<Material> material, int pass) {
  _commands.push_back(BlitCommand{source, destination, std::move(material), pass});
}

void CommandBuffer::Blit(const RenderTargetIdentifier& source,
                         const RenderTargetIdentifier& destination, Material* material, int pass) {
  // A null or unowned material is recorded as null, which the command defines as a plain copy.
  Blit(source, destination, Shared(material), pass);
}

void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target) {
  _commands.push_back(SetRenderTargetCommand{target});
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& background) {
  _commands.push_back(ClearRenderTargetCommand{clearDepth, clearColor, background});
}

void CommandBuffer::SetGlobalTexture(const std::string& name,
                                     const RenderTargetIdentifier& texture) {
  SetGlobalTexture(PropertyToId(name), texture);
}

void CommandBuffer::SetGlobalTexture(int id, const RenderTargetIdentifier& texture) {
  _commands.push_back(SetGlobalTextureCommand{id, texture});
}

void CommandBuffer::SetGlobalFloat(const std::string& name, float v) {
  // The variant's value type follows the argument, so floats, vectors and matrices share one
  // command.
  _commands.push_back(SetGlobalValueCommand{PropertyToId(name), v});
}

void CommandBuffer::SetGlobalVector(const std::string& name, const Vec4& v) {
  _commands.push_back(SetGlobalValueCommand{PropertyToId(name), v});
}

void CommandBuffer::SetGlobalMatrix(const std::string& name, const Mat4& m) {
  _commands.push_back(SetGlobalValueCommand{PropertyToId(name), m});
}

void CommandBuffer::DrawMesh(std::shared_ptr<Mesh> mesh, const Mat4& matrix,
                             std::shared_ptr<Material> material, int subMesh, int pass) {
  _commands.push_back(DrawMeshCommand{std::move(mesh), matrix, std::move(material), subMesh, pass});
}

}  // namespace kelvaron
