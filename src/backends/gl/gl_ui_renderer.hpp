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
  GlRenderDevice& device_;
  std::unique_ptr<GlProgram> program_;
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace kelvaron
