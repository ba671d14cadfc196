#pragma once
// An engine with the Bullet physics world, on fixed 0.02 s frames (one physics step each), with
// builders for the bodies and colliders the tests drop, throw and cast rays at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/physics/bullet_physics_world.hpp"
#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/sphere_collider.hpp"
#include "engine/scene_object.hpp"

namespace kelvaron::testing {

// Remembers the contacts its object hears of.
class ContactRecorder : public Component {
 public:
  void OnContactBegin(const Contact& contact) override { contacts.push_back(contact); }
  std::vector<Contact> contacts;
};

class PhysicsTest : public ::testing::Test {
 protected:
  static constexpr float kFrameTime = 0.02f;

  PhysicsTest() {
    engine.GetTime().SetFixedFrameTime(kFrameTime);
    engine.CreateScene("Test");
  }
  ~PhysicsTest() override { engine.Shutdown(); }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step();
  }
  SceneObject* Create(const std::string& name) { return engine.CreateObject(name); }

  SceneObject* StaticBox(const std::string& name, Vec3 center, Vec3 size) {
    SceneObject* o = Create(name);
    o->GetTransform().SetPosition(center);
    o->AddComponent<BoxCollider>()->Size = size;
    return o;
  }
  // The floor: its top face at y = 0.
  SceneObject* Floor() { return StaticBox("Floor", {0, -0.5f, 0}, {20, 1, 20}); }

  SceneObject* DynamicBox(const std::string& name, Vec3 center, Vec3 size) {
    SceneObject* o = StaticBox(name, center, size);
    o->AddComponent<Rigidbody>();
    return o;
  }
  SceneObject* DynamicSphere(const std::string& name, Vec3 center, float radius) {
    SceneObject* o = Create(name);
    o->GetTransform().SetPosition(center);
    o->AddComponent<SphereCollider>()->Radius = radius;
    o->AddComponent<Rigidbody>();
    return o;
  }

  // A flat grid of w x h vertices, `cell` metres apart, in the object's x-z plane from `origin`.
  static void GridGeometry(int w, int h, float cell, Vec3 origin, std::vector<Vec3>& vertices,
                           std::vector<std::uint32_t>& indices) {
    vertices.clear();
    indices.clear();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) vertices.push_back(origin + Vec3(x * cell, 0, y * cell));
    for (int y = 0; y + 1 < h; ++y)
      for (int x = 0; x + 1 < w; ++x) {
        auto k = static_cast<std::uint32_t>(y * w + x), row = static_cast<std::uint32_t>(w);
        indices.insert(indices.end(), {k, k + row, k + 1, k + 1, k + row, k + row + 1});
      }
  }
  MeshCollider* GridMesh(const std::string& name, int w, int h, float cell, Vec3 origin) {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
    GridGeometry(w, h, cell, origin, vertices, indices);
    auto* mesh = Create(name)->AddComponent<MeshCollider>();
    EXPECT_TRUE(mesh->SetTriangles(vertices, indices));
    return mesh;
  }

  // Runs frames until `done` holds, at most `limit`; returns how many ran.
  int FramesUntil(const std::function<bool()>& done, int limit) {
    int n = 0;
    while (n < limit && !done()) {
      Frames(1);
      ++n;
    }
    return n;
  }

  static Vec3 PositionOf(SceneObject* o) { return o->GetTransform().Position(); }

  LogCapture log;
  Engine engine;
  BulletPhysicsWorld physics{engine};
};

}  // namespace kelvaron::testing
