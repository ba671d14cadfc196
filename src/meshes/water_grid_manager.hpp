#pragma once
// WaterGridManager: floods the room. A horizontal grid of (Xdim + 1) x (Ydim + 1) vertices,
// CellSizeInM apart and centred on this object, whose vertices bob gently (each with its own speed
// and amplitude, a fixed function of its index), is kept WaterDepthInM above the lowest detected
// plane, or half the camera's height above that plane where the camera is nearer to it than twice
// WaterDepthInM (a desk seen from close by), so that the camera always looks down on the water. Its material (WaterMaterial, also on the renderer) gets the depth texture from a
// DepthTarget and shows water only where the real surface lies below the water surface.
//
// Needs a MeshFilter and a renderer on its object. Hooks: on start (builds the grid), every frame
// (animates it; then levels it, or keeps it hidden while no plane has been detected), on destroy
// ("_ShowColorOnly" back to 1 on the shared WaterMaterial).
//
// Grids of more than 65,536 vertices get 32-bit indices. A WaveIntensity of 0 leaves the water
// flat and mid-grey instead of dividing by it.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"

namespace kelvaron {

class Material;
class Mesh;
class MeshFilter;

class WaterGridManager : public Component {
 public:
  float WaterDepthInM = 0.4f;
  int Xdim = 250;
  int Ydim = 250;
  float CellSizeInM = 0.1f;
  float WaveSpeed = 0.00025f;
  float WaveIntensity = 0.025f;
  std::shared_ptr<Material> WaterMaterial;

  void GenerateWater();
  void UpdateWater();
  // The per-vertex speed and amplitude of vertex k: uniform in [0.0001, WaveSpeed] and
  // [0.0001, WaveIntensity], from a hash of k + 123.
  static Vec2 WaveConstants(std::uint32_t k, float waveSpeed, float waveIntensity);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  float WaterLevel() const { return _waterLevel; }
  bool Visible() const { return _visible; }
  const std::shared_ptr<Mesh>& GetMesh() const { return _mesh; }

 private:
  void SetVisible(bool visible);
  // The water's depth over the plane at height planeY, from the camera's height when it is found.
  float DepthUnder(float planeY) const;

  float _waterLevel = -0.5f;
  float _leveledPlaneY = std::numeric_limits<float>::quiet_NaN();  // the plane the level was taken from
  std::vector<Vec3> _vertices;
  std::vector<Color> _colors;
  MeshFilter* _meshFilter = nullptr;
  std::shared_ptr<Mesh> _mesh;
  bool _visible = true;
};

}  // namespace kelvaron
