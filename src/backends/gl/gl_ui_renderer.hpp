#pragma once
// Draws the UI's draw list over the screen: quads in screen pixels, alpha-blended, without depth,
// one draw call per run of quads that share a texture and kind.
#include <memory>

namespace kelvaron {

class GlRenderDevice;
class GlProgram;
class Mesh;
struct UiDrawList;

class GlUiRenderer {
 public:
  explicit GlUiRenderer(GlRenderDevice& device);
  ~GlUiRenderer();
  void Draw(const UiDrawList& list);

 private:
  GlRenderDevice& _device;
  std::unique_ptr<GlProgram> _program;
  std::shared_ptr<Mesh> _mesh;
};

}  // namespace kelvaron
