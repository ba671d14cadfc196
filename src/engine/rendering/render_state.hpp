#pragma once
// Fixed-function state of a shader pass: blending, depth test and write, face culling.
#include <string>

namespace kelvaron {

enum class BlendFactor {
  Zero,
  One,
  SrcColor,
  OneMinusSrcColor,
  SrcAlpha,
  OneMinusSrcAlpha,
  DstColor,
  OneMinusDstColor,
  DstAlpha,
  OneMinusDstAlpha,
};

enum class CompareFunction { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

enum class CullMode { Off, Front, Back };

struct RenderState {
  bool blend = false;
  BlendFactor srcFactor = BlendFactor::One;
  BlendFactor dstFactor = BlendFactor::Zero;
  bool zWrite = true;
  CompareFunction zTest = CompareFunction::LessEqual;
  CullMode cull = CullMode::Back;
  bool colorWrite = true;
  friend bool operator==(const RenderState&, const RenderState&) = default;
};

// Render queues: lower queues draw first; queues above kTransparentQueueStart sort back to front.
namespace RenderQueue {
constexpr int kBackground = 1000;
constexpr int kGeometry = 2000;
constexpr int kAlphaTest = 2450;
constexpr int kTransparentQueueStart = 2500;
constexpr int kTransparent = 3000;
constexpr int kOverlay = 4000;
}  // namespace RenderQueue

// Applies one "key=value" item of a state line ("blend=alpha", "zwrite=off", "ztest=lequal",
// "cull=back", "colormask=none"); false with `error` set for an unknown key or value.
bool ApplyRenderStateItem(RenderState& state, const std::string& key, const std::string& value,
                          std::string& error);
// "Background", "Geometry+10", "Transparent", "3000", ...; false when it names no queue.
bool ParseRenderQueue(const std::string& text, int& queue);

}  // namespace kelvaron
