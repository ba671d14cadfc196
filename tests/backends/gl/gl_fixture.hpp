#pragma once
// One headless OpenGL context and render device for the whole test program, and helpers to
// build materials from shader text and to read render targets back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backends/gl/gl_context.hpp"
#include "backends/gl/gl_render_device.hpp"
#include "engine/assets.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/render_texture.hpp"
#include "engine/rendering/shader.hpp"

namespace kelvaron::testing {

struct GlEnvironment {
  std::unique_ptr<GlContext> context;
  std::unique_ptr<GlRenderDevice> device;
  std::string error;
  Assets assets;
};

inline GlEnvironment& Gl() {
  static GlEnvironment env = [] {
    GlEnvironment e;
    auto context = GlContext::Create({});
    if (!context) {
      e.error = context.Error();
      return e;
    }
    e.context = std::move(context).Value();
    e.device = std::make_unique<GlRenderDevice>(*e.context);
    return e;
  }();
  return env;
}

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Gl().device) << "no OpenGL context: " << Gl().error;
    Gl().context->MakeCurrent();  // another test may have made its own context current
    device().Globals().Clear();
    device().SetActiveRenderTarget(nullptr);
  }
  GlRenderDevice& device() { return *Gl().device; }

  // A material over a shader written inline; includes resolve under assets/shaders.
  static std::shared_ptr<Material> MaterialFrom(const std::string& name, const std::string& text) {
    auto shader = Shader::FromSource(name, text, &Gl().assets);
    EXPECT_TRUE(shader->IsValid()) << shader->Error();
    return std::make_shared<Material>(shader);
  }

  static std::shared_ptr<RenderTexture> Target(int w, int h, TextureFormat f = TextureFormat::RGBA8,
                                               bool depth = false) {
    auto t = std::make_shared<RenderTexture>(w, h, f, depth, false);
    t->SetFilter(FilterMode::Point);
    return t;
  }

  template <typename T>
  std::vector<T> Read(Texture& texture) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(device().ReadTexture(texture, bytes));
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
  }
};

}  // namespace kelvaron::testing
