/*
 * Translates the engine's render state into OpenGL calls ahead of a draw, setting both the on and
 * the off case of each switch because GL keeps its state from one pass to the next.
 */
#include "backends/gl/gl_render_state.hpp"

#include <epoxy/gl.h>

namespace kelvaron {
namespace {

GLenum Factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstColor: return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

GLenum Compare(CompareFunction f) {
  switch (f) {
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    case CompareFunction::Always: return GL_ALWAYS;
  }
  return GL_LEQUAL;
}

}  // namespace

void ApplyGlRenderState(const RenderState& state, bool fullScreenCopy) {
  if (state.blend) {
    glEnable(GL_BLEND);
    // One factor pair serves colour and alpha alike. With GL's default add equation, SrcAlpha and
    // OneMinusSrcAlpha at a source alpha of 0.25 give 0.25 * source + 0.75 * destination, so a
    // target alpha of 1 becomes 0.0625 + 0.75 = 0.8125.
    glBlendFunc(Factor(state.srcFactor), Factor(state.dstFactor));
  } else {
    glDisable(GL_BLEND);
  }
  const GLboolean color = state.colorWrite ? GL_TRUE : GL_FALSE;
  glColorMask(color, color, color, color);
  if (fullScreenCopy) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    return;
  }
  // The test stays enabled even for CompareFunction::Always, since GL writes no depth while
  // GL_DEPTH_TEST is off and zWrite would then have no effect.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(Compare(state.zTest));
  glDepthMask(state.zWrite ? GL_TRUE : GL_FALSE);
  glFrontFace(GL_CW);
  if (state.cull == CullMode::Off) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(state.cull == CullMode::Back ? GL_BACK : GL_FRONT);
  }
}

}  // namespace kelvaron
