#pragma once
// Settings of the whole renderer, as the engine keeps them: the anti-aliasing sample count, the
// ambient light and the environment's custom reflection texture. Shaders see the ambient light as
// "kv_AmbientColor" and the reflection texture as "kv_ReflectionTexture" (with
// "kv_HasReflectionTexture" 1 when one is set).
#include <memory>

#include "core/math.hpp"

namespace kelvaron {

class Texture;

class RenderSettings {
 public:
  // 1 means off. The renderer draws without multisampling either way; the value is kept for
  // components that read it back.
  static int AntiAliasing() { return _antiAliasing; }
  static void SetAntiAliasing(int samples) { _antiAliasing = samples < 1 ? 1 : samples; }

  static Color AmbientLight() { return _ambient; }
  static void SetAmbientLight(const Color& c) { _ambient = c; }

  static const std::shared_ptr<Texture>& CustomReflection() { return _reflection; }
  static void SetCustomReflection(std::shared_ptr<Texture> t) { _reflection = std::move(t); }

 private:
  static inline int _antiAliasing = 1;
  static inline Color _ambient{0.35f, 0.35f, 0.38f, 1.0f};
  static inline std::shared_ptr<Texture> _reflection;
};

}  // namespace kelvaron
