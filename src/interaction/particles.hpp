#pragma once
// The particle mesh and the shader globals of the GPU particles. Each particle's position and
// velocity live in one texel of two N x N state textures (see UpdateParticles); the draw shader
// moves each quad of this mesh to its particle's position, found through the quad's UV.
//
// On start: builds N^2 quads on top of each other at the origin (4 N^2 vertices, 6 N^2 indices,
// 32-bit once past 16-bit range), every vertex of quad i carrying the UV of texel i's lower-left
// corner, with bounds so large the mesh is never culled. Needs a mesh filter on the same object;
// without one it logs an error and builds nothing.
//
// Every frame: publishes the main camera's view and view-projection matrices and clip planes, and
// the depth image's size and focal length, as globals for the particle shaders. Without a main
// camera or a render device it skips the frame.
#include <memory>

#include "engine/component.hpp"

namespace kelvaron {

class Mesh;

class Particles : public Component {
 public:
  float ParticleSize = 0.5f;     // edge of one quad, mesh units
  int ParticleTextureSize = 256;  // N

  static const char* const kCameraViewMatrix;            // "_ParticleCameraViewMatrix"
  static const char* const kCameraViewProjectionMatrix;  // "_ParticleCameraViewProjectionMatrix"
  static const char* const kCameraNear;                  // "_ParticleCameraNear"
  static const char* const kCameraFar;                   // "_ParticleCameraFar"
  static const char* const kDepthIntrinsics;             // "_DepthIntrinsics"

  // The mesh described above (null for N < 1 or N too large for 32-bit indices).
  static std::shared_ptr<Mesh> BuildParticleMesh(int textureSize, float particleSize);

  void Start() override;
  void Update() override;
};

}  // namespace kelvaron
