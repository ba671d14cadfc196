#pragma once
// Turns the current depth image into the physics collision mesh that thrown bodies bounce off and
// rest on, and launches and clears those bodies. It sits on the object "ColliderMesh" (at the
// world origin, identity rotation, unit scale) with a mesh collider, a mesh filter and a mesh
// renderer.
//
// The mesh is a grid of one vertex per second depth pixel each way (80 x 60 for 160 x 120 depth).
// The kernel "VertexFromDepth" of DepthProcessingCS turns depth into world-space vertices on the
// GPU; a refresh request (UpdateMesh) dispatches it, and the third frame step after the request
// reads the vertices back and hands them to the mesh collider, whose collision data is refitted to
// the moved vertices, not rebuilt. Repeated requests restart the count and lead to one refresh.
// With Render set the visible mesh is read back and updated at once on each request (positions
// and normals only).
//
// Hooks: on start, every frame (initialisation, then the countdown), on destroy. Until the depth
// hub is initialised requests are ignored. A depth image of another size rebuilds the grid and the
// buffer (a pending refresh is dropped). Without a compute shader, the kernel, a render device
// with compute, or a mesh collider the component logs a warning once and never refreshes.
//
// Launched bodies go under the container "Projectiles" of the component's scene, created at the
// first launch; Clear destroys them (and the anchors that pinned them), keeping the container;
// destroying the component destroys the container too.
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/event.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class ComputeShader;
class GpuBuffer;
class Mesh;
class MeshCollider;
class ObjectTemplate;
class SceneObject;

class DepthMeshCollider : public Component {
 public:
  std::shared_ptr<ComputeShader> DepthProcessingCS;
  std::vector<std::shared_ptr<ObjectTemplate>> Projectiles;
  Ref<SceneObject> SceneCamera;  // the main camera's object when unset
  bool Render = false;
  bool UseRawDepth = false;
  bool ExtendMeshEdges = true;
  float ForwardOffset = 0.25f;    // metres
  Event ColliderMeshReadyEvent;
  float ProjectileThrust = 5.0f;  // m/s

  void UpdateMesh();
  // The same as UpdateMesh: it launches nothing (ShootPrefab does). The name is the interface's.
  void ShootProjectile();
  void ShootPrefab();
  void Clear();
  void OnColliderMeshReady();
  static std::vector<std::int32_t> GenerateTriangles(int width, int height);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // For tests and the recorder.
  bool Initialized() const { return _initialized; }
  int MeshWidth() const { return _meshWidth; }
  int MeshHeight() const { return _meshHeight; }
  int PendingCountdown() const { return _getDataCountdown; }
  const std::vector<Vec3>& Vertices() const { return _vertices; }
  const std::shared_ptr<Mesh>& ColliderMesh() const { return _mesh; }
  int RefreshCount() const { return _refreshes; }
  const std::vector<Ref<SceneObject>>& SpawnedObjects() const { return _spawnedObjects; }
  SceneObject* Root() const { return _root.Get(); }

 private:
  static constexpr int _numThreadsX = 8;
  static constexpr int _numThreadsY = 8;
  static constexpr int _kDepthPixelSkippingX = 2;
  static constexpr int _kDepthPixelSkippingY = 2;
  static constexpr float _edgeExtensionOffset = 0.5f;
  static constexpr float _edgeExtensionDepthOffset = -0.5f;

  bool Initialize();
  bool SetUpCompute();
  void SetUpMesh();
  void BindDepthTexture();
  bool ReadBack();
  void RefreshCollider();
  void WarnOnce(const std::string& message);

  std::shared_ptr<Mesh> _mesh;
  bool _initialized = false;
  bool _failed = false;
  MeshCollider* _meshCollider = nullptr;
  int _vertexFromDepthHandle = -1;
  int _numElements = 0;
  std::shared_ptr<GpuBuffer> _vertexBuffer;
  std::vector<Vec3> _vertices;
  std::vector<Vec3> _normals;
  int _getDataCountdown = -1;
  int _depthPixelSkippingX = _kDepthPixelSkippingX;
  int _depthPixelSkippingY = _kDepthPixelSkippingY;
  int _meshWidth = 0;
  int _meshHeight = 0;
  int _depthWidth = 0;
  int _depthHeight = 0;
  int _refreshes = 0;
  Ref<SceneObject> _root;
  std::vector<Ref<SceneObject>> _spawnedObjects;
};

}  // namespace kelvaron
