/*
 * Keeps a grid mesh shaped like the depth image for physics to collide with, and throws bodies at
 * it. Update first builds the compute inputs, the buffer and the placeholder mesh once depth is
 * available, then serves as the clock for refreshes. UpdateMesh starts the GPU work and sets a
 * countdown; when it runs out, RefreshCollider reads the vertices, passes the mesh to the collider
 * and raises the ready event. Both the immediate visible update and the delayed refresh write into
 * the same vertex array.
 */
#include "meshes/depth_mesh_collider.hpp"

#include "core/log.hpp"
#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/compute_shader.hpp"
#include "engine/rendering/gpu_buffer.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/mesh_renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/scene_object.hpp"
#include "engine/spawn_container.hpp"
#include "platform/render_device.hpp"
#include "shared/grid_triangulation.hpp"

namespace kelvaron {
namespace {

// Rounds up. For 60 rows and 8 threads, (60 + 7) / 8 gives 8 groups covering 64 rows; plain
// division would give 7 and leave the last 4 rows without vertices.
int GroupsFor(int count, int threads) {
  return (count + threads - 1) / threads;  // the last, partial group covers the last columns
}

}  // namespace

std::vector<std::int32_t> DepthMeshCollider::GenerateTriangles(int width, int height) {
  return GenerateGridTriangles(width, height);
}

// Besides silencing repeats, the flag makes Update return at once, so a failure reported here ends
// all further attempts to initialise.
void DepthMeshCollider::WarnOnce(const std::string& message) {
  if (_failed) return;
  _failed = true;
  Log::Warning("DepthMeshCollider on \"" + GetObject().Name() + "\": " + message);
}

void DepthMeshCollider::Start() {
  _meshCollider = GetComponent<MeshCollider>();
  if (auto* renderer = GetComponent<MeshRenderer>()) renderer->SetEnabled(Render);
  // ShootPrefab repeats this lookup, since there may be no main camera yet at this point.
  if (!SceneCamera)
    if (Camera* camera = Camera::Main(GetEngine())) SceneCamera = &camera->GetObject();
}

void DepthMeshCollider::Update() {
  if (_failed) return;
  const bool depth = DepthSource::Initialized();
  // Compared with the size the grid was built for, so a change of depth resolution leads to a
  // rebuild.
  const bool resized = depth && (DepthSource::DepthWidth() != _depthWidth ||
                                 DepthSource::DepthHeight() != _depthHeight);
  if (!_initialized || resized) {
    if (depth) _initialized = Initialize();
    return;
  }
  // A request sets 2: the next two updates take it to 1 and 0, and the third refreshes. At -1
  // nothing is pending and neither branch runs.
  if (_getDataCountdown > 0) --_getDataCountdown;
  else if (_getDataCountdown == 0) RefreshCollider();
}

bool DepthMeshCollider::Initialize() {
  _depthWidth = DepthSource::DepthWidth();
  _depthHeight = DepthSource::DepthHeight();
  _meshWidth = _depthWidth / _depthPixelSkippingX;
  _meshHeight = _depthHeight / _depthPixelSkippingY;
  _numElements = _meshWidth * _meshHeight;
  // Drops a pending refresh, because its dispatch wrote into the buffer of the previous grid.
  _getDataCountdown = -1;
  // An empty grid is not reported as a failure, so Update tries again next frame. Failures in
  // SetUpCompute are final.
  if (_numElements <= 0) return false;
  if (!SetUpCompute()) return false;
  SetUpMesh();
  return true;
}

bool DepthMeshCollider::SetUpCompute() {
  auto* device = GetEngine().Service<IRenderDevice>();
  if (!device || !device->SupportsCompute()) {
    WarnOnce("no render device with compute shaders; the collider stays empty");
    return false;
  }
  if (!DepthProcessingCS || !DepthProcessingCS->HasKernel("VertexFromDepth")) {
    WarnOnce("DepthProcessingCS has no kernel \"VertexFromDepth\"; the collider stays empty");
    return false;
  }
  ComputeShader& cs = *DepthProcessingCS;
  _vertexFromDepthHandle = cs.FindKernel("VertexFromDepth");
  if (_vertexBuffer) _vertexBuffer->Release();
  // 12 bytes are three floats per vertex. This must equal sizeof(Vec3), because ReadBack copies
  // the buffer straight into the vertex array.
  _vertexBuffer = std::make_shared<GpuBuffer>(_numElements, 12);
  const Vec2i size = DepthSource::ImageDimensions();
  const Vec2 principal = DepthSource::PrincipalPoint();
  const Vec2 focal = DepthSource::FocalLength();
  cs.SetInt("DepthWidth", size.x);
  cs.SetInt("DepthHeight", size.y);
  cs.SetFloat("PrincipalX", principal.x);
  cs.SetFloat("PrincipalY", principal.y);
  cs.SetFloat("FocalLengthX", focal.x);
  cs.SetFloat("FocalLengthY", focal.y);
  cs.SetInt("DepthPixelSkippingX", _depthPixelSkippingX);
  cs.SetInt("DepthPixelSkippingY", _depthPixelSkippingY);
  cs.SetInt("MeshWidth", _meshWidth);
  cs.SetInt("MeshHeight", _meshHeight);
  cs.SetBool("ExtendEdges", ExtendMeshEdges);
  cs.SetFloat("EdgeExtensionOffset", _edgeExtensionOffset);
  cs.SetFloat("EdgeExtensionDepthOffset", _edgeExtensionDepthOffset);
  BindDepthTexture();
  cs.SetBuffer(_vertexFromDepthHandle, "vertexBuffer", _vertexBuffer);
  return true;
}

// Called again on every request, so a change of UseRawDepth takes effect at the next one.
void DepthMeshCollider::BindDepthTexture() {
  DepthProcessingCS->SetTexture(
      _vertexFromDepthHandle, "depthTex",
      UseRawDepth ? DepthSource::RawDepthTexture() : DepthSource::DepthTexture());
}

void DepthMeshCollider::SetUpMesh() {
  const auto count = static_cast<std::size_t>(_numElements);
  _vertices.assign(count, Vec3(0.0f));
  // Row by row, with x running fastest: in a grid 80 wide, column 3 of row 2 is index 163 and
  // starts at (0.03, -0.02, 0). Distinct positions keep the placeholder triangles from collapsing
  // to zero area.
  for (int y = 0; y < _meshHeight; ++y)
    for (int x = 0; x < _meshWidth; ++x)
      _vertices[static_cast<std::size_t>(y * _meshWidth + x)] = Vec3(x * 0.01f, -y * 0.01f, 0.0f);
  _normals.assign(count, Vec3(0, 0, -1));
  _mesh = std::make_shared<Mesh>();
  _mesh->MarkDynamic();
  // 16-bit indices could address no more than 65536 vertices, which a larger depth image can
  // exceed.
  _mesh->SetIndexFormat(IndexFormat::UInt32);
  _mesh->SetVertices(_vertices);
  _mesh->SetNormals(_normals);
  _mesh->SetTriangles(GenerateGridIndices(_meshWidth, _meshHeight), 0, false);
  _mesh->SetBounds({Vec3(0.0f), Vec3(10.0f)});
  _mesh->UploadMeshData(false);
  if (Render)
    if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  // The physics world builds its collision data for the grid now, below the floor where the
  // placeholder vertices lie, so that every refresh only refits it to moved vertices.
  if (_meshCollider) _meshCollider->SetSharedMesh(_mesh);
}

void DepthMeshCollider::UpdateMesh() {
  if (!_initialized) return;
  auto* device = GetEngine().Service<IRenderDevice>();
  if (!device) return;
  BindDepthTexture();
  // The pose is taken at the time of the request, so the vertices belong to this moment even
  // though the collider receives them later.
  DepthProcessingCS->SetMatrix("ModelTransform", DepthSource::LocalToWorldMatrix());
  device->Dispatch(*DepthProcessingCS, _vertexFromDepthHandle, GroupsFor(_meshWidth, _numThreadsX),
                   GroupsFor(_meshHeight, _numThreadsY), 1);
  // Assigned, not added to, so a request during the wait starts the count afresh.
  _getDataCountdown = 2;
  // This updates only the visible mesh; the collider still waits for the countdown.
  if (Render && ReadBack()) {
    _mesh->SetVertices(_vertices);
    _mesh->RecalculateNormals();
    _mesh->UploadMeshData(false);
  }
}

void DepthMeshCollider::ShootProjectile() {
  UpdateMesh();
}

// The array must already have the grid's size, which SetUpMesh sees to, since the byte count comes
// from it. False means the vertices must not be used.
bool DepthMeshCollider::ReadBack() {
  auto* device = GetEngine().Service<IRenderDevice>();
  return device && _vertexBuffer &&
         device->GetBufferData(*_vertexBuffer, _vertices.data(), _vertices.size() * sizeof(Vec3));
}

void DepthMeshCollider::RefreshCollider() {
  // Cleared before anything else: a failed read is then not repeated every frame, and a listener
  // of the ready event can request the next refresh without its countdown being overwritten.
  _getDataCountdown = -1;
  if (!ReadBack()) return;
  _mesh->SetVertices(_vertices);
  if (Render) _mesh->RecalculateNormals();
  // Same triangles, moved vertices: the physics world refits its collision data.
  if (_meshCollider) _meshCollider->SetSharedMesh(_mesh);
  ++_refreshes;
  // Raised last, so listeners find the collider already holding the new vertices.
  OnColliderMeshReady();
}

void DepthMeshCollider::OnColliderMeshReady() {
  ColliderMeshReadyEvent.Invoke();
}

void DepthMeshCollider::ShootPrefab() {
  if (Projectiles.empty()) return;
  if (!SceneCamera)
    if (Camera* camera = Camera::Main(GetEngine())) SceneCamera = &camera->GetObject();
  if (!SceneCamera) return;
  if (!_root) _root = CreateSpawnContainer(*this, "Projectiles");
  const auto index = static_cast<std::size_t>(
      GetEngine().GetRandom().Range(0, static_cast<int>(Projectiles.size())));
  const std::shared_ptr<ObjectTemplate>& projectile = Projectiles[index];
  // An empty slot in the list launches nothing when it is drawn.
  if (!projectile) return;
  const Transform& camera = SceneCamera->GetTransform();
  SceneObject* body = GetEngine().Instantiate(*projectile, &_root->GetTransform());
  // Set in world space after parenting, so the container's own transform does not shift the launch
  // point.
  body->GetTransform().SetPositionAndRotation(camera.Position() + camera.Forward() * ForwardOffset,
                                              Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // A template without a rigidbody is still placed and tracked, but gets no velocity.
  if (auto* rigidbody = body->GetComponent<Rigidbody>())
    rigidbody->SetVelocity(camera.Forward() * ProjectileThrust);
  _spawnedObjects.push_back(body);
}

void DepthMeshCollider::Clear() {
  // Two passes are needed: the list reaches bodies that have since moved to another parent, and
  // the children pass below takes whatever else is under the container.
  for (const Ref<SceneObject>& spawned : _spawnedObjects)
    if (spawned) GetEngine().Destroy(spawned.Get());
  _spawnedObjects.clear();
  if (!_root) return;
  // A copy, so that destroying children cannot disturb the list being walked.
  const std::vector<Transform*> children = _root->GetTransform().Children();
  Log::Info("Destroy all projectiles " + std::to_string(children.size()));
  for (Transform* child : children) GetEngine().Destroy(&child->Object());
}

// Clear has to run while the container reference is still set, as it looks up the children through
// it.
void DepthMeshCollider::OnDestroy() {
  Clear();
  if (_root) GetEngine().Destroy(_root.Get());
  _root = nullptr;
  if (_vertexBuffer) _vertexBuffer->Release();
  _vertexBuffer.reset();
}

KELVARON_REGISTER_CLASS(DepthMeshCollider, [](auto& c) {
  c.Field("DepthProcessingCS", &DepthMeshCollider::DepthProcessingCS);
  c.Field("Projectiles", &DepthMeshCollider::Projectiles);
  c.Field("SceneCamera", &DepthMeshCollider::SceneCamera);
  c.Field("Render", &DepthMeshCollider::Render);
  c.Field("UseRawDepth", &DepthMeshCollider::UseRawDepth);
  c.Field("ExtendMeshEdges", &DepthMeshCollider::ExtendMeshEdges);
  c.Field("ForwardOffset", &DepthMeshCollider::ForwardOffset);
  c.Field("ColliderMeshReadyEvent", &DepthMeshCollider::ColliderMeshReadyEvent);
  c.Field("ProjectileThrust", &DepthMeshCollider::ProjectileThrust);
  c.Method("UpdateMesh", &DepthMeshCollider::UpdateMesh);
  c.Method("ShootProjectile", &DepthMeshCollider::ShootProjectile);
  c.Method("ShootPrefab", &DepthMeshCollider::ShootPrefab);
  c.Method("Clear", &DepthMeshCollider::Clear);
})

}  // namespace kelvaron
