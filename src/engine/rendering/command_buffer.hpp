#pragma once
// A recorded list of rendering commands. Attached to a camera at one of its events, the camera
// replays it every time it renders; the render device can also execute one at once.
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/math.hpp"
#include "engine/rendering/shader_properties.hpp"
#include "engine/rendering/texture.hpp"

namespace kelvaron {

class Material;
class Mesh;
class Texture;

// Where a command reads or writes: a texture, a temporary target by property id, the camera's
// own target, or whatever target is active when the command runs.
class RenderTargetIdentifier {
 public:
  enum class Kind { None, Texture, Temporary, CameraTarget, CurrentActive };
  RenderTargetIdentifier() = default;
  template <typename T, typename = std::enable_if_t<std::is_base_of_v<Texture, T>>>
  RenderTargetIdentifier(std::shared_ptr<T> texture)  // NOLINT: implicit by design
      : _kind(texture ? Kind::Texture : Kind::None), _texture(std::move(texture)) {}
  RenderTargetIdentifier(Texture* texture);                   // NOLINT
  static RenderTargetIdentifier TemporaryId(int propertyId) {
    RenderTargetIdentifier r;
    r._kind = Kind::Temporary;
    r._id = propertyId;
    return r;
  }
  static RenderTargetIdentifier Temporary(const std::string& name) {
    return TemporaryId(PropertyToId(name));
  }
  static RenderTargetIdentifier CameraTarget() { return Builtin(Kind::CameraTarget); }
  static RenderTargetIdentifier CurrentActive() { return Builtin(Kind::CurrentActive); }

  Kind GetKind() const { return _kind; }
  Texture* GetTexture() const { return _texture.get(); }
  const std::shared_ptr<Texture>& SharedTexture() const { return _texture; }
  int Id() const { return _id; }

 private:
  static RenderTargetIdentifier Builtin(Kind kind) {
    RenderTargetIdentifier r;
    r._kind = kind;
    return r;
  }
  Kind _kind = Kind::None;
  std::shared_ptr<Texture> _texture;
  int _id = -1;
};

class CommandBuffer {
 public:
  struct GetTemporaryRTCommand {
    int id;
    int width, height;  // negative: the camera's pixel size divided by -value
    int depthBits;
    FilterMode filter;
    TextureFormat format;
  };
  struct ReleaseTemporaryRTCommand {
    int id;
  };
  struct BlitCommand {
    RenderTargetIdentifier source, destination;
    std::shared_ptr<Material> material;  // null: a plain copy
    int pass;                            // -1: every pass in turn
  };
  struct SetRenderTargetCommand {
    RenderTargetIdentifier target;
  };
  struct ClearRenderTargetCommand {
    bool depth, color;
    Color background;
  };
  struct SetGlobalTextureCommand {
    int id;
    RenderTargetIdentifier texture;
  };
  struct SetGlobalValueCommand {
    int id;
    PropertyValue value;
  };
  struct DrawMeshCommand {
    std::shared_ptr<Mesh> mesh;
    Mat4 matrix;
    std::shared_ptr<Material> material;
    int subMesh;
    int pass;  // -1: every pass
  };
  using Command =
      std::variant<GetTemporaryRTCommand, ReleaseTemporaryRTCommand, BlitCommand,
                   SetRenderTargetCommand, ClearRenderTargetCommand, SetGlobalTextureCommand,
                   SetGlobalValueCommand, DrawMeshCommand>;

  explicit CommandBuffer(std::string name = {}) : _name(std::move(name)) {}
  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  // A temporary render target named by a property id; it lives until released or until the
  // camera has finished rendering. Width and height of -n mean the camera's size divided by n.
  void GetTemporaryRT(int id, int width, int height, int depthBits = 0,
                      FilterMode filter = FilterMode::Point,
                      TextureFormat format = TextureFormat::RGBA8);
  void ReleaseTemporaryRT(int id);
  // Full-screen copy through a material pass; the source becomes "_MainTex".
  void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
            std::shared_ptr<Material> material = nullptr, int pass = -1);
  void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
            Material* material, int pass = -1);
  void SetRenderTarget(const RenderTargetIdentifier& target);
  void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& background);
  void SetGlobalTexture(const std::string& name, const RenderTargetIdentifier& texture);
  void SetGlobalTexture(int id, const RenderTargetIdentifier& texture);
  void SetGlobalFloat(const std::string& name, float v);
  void SetGlobalVector(const std::string& name, const Vec4& v);
  void SetGlobalMatrix(const std::string& name, const Mat4& m);
  void DrawMesh(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material,
                int subMesh = 0, int pass = -1);
  void Clear() { _commands.clear(); }

  const std::vector<Command>& Commands() const { return _commands; }
  int SizeInCommands() const { return static_cast<int>(_commands.size()); }

 private:
  std::string _name;
  std::vector<Command> _commands;
};

}  // namespace kelvaron
