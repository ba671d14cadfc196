#pragma once
// RawPointCloudBlender: accumulates the raw depth into a cloud that grows as the phone moves.
// Whenever the AR runtime has a new raw depth image (and at most every 0.07 s of real time, widened
// up to 0.5 s when frames get slow), every pixel with depth and non-zero confidence becomes a point
// in a ring of 1,000,000 slots (the oldest overwritten first, at most 999,999 drawn), coloured from
// the camera image at that pixel, with the confidence in its alpha. The point material hides points
// whose confidence lies below "_ConfidenceThreshold", the value of ConfidenceSlider. Reset() starts
// the cloud over (so does the recorder's reset, which finds this object as "RawPointCloudBlender").
//
// Needs a MeshFilter and a renderer with the point material; the object stays where the scene put
// it (the points are world positions). Hooks: on start (fails with "ConfidenceSlider is not
// assigned." without a slider), every frame.
//
// Camera image: the Y, U and V planes are copied row by row into buffers of the image's own size,
// honouring the row and pixel strides the runtime reports (rows padded wider than the image, chroma
// interleaved), and the buffers follow a change of image size. Depth rows map onto the camera rows
// the depth image covers, centred, clamped to the image. Only the ring slots written since the last
// upload go to the GPU.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class ArCpuImage;
class Material;
class Mesh;
class Slider;

class RawPointCloudBlender : public Component {
 public:
  static constexpr int _maxVerticesInBuffer = 1000000;
  static constexpr float _minUpdateInvervalInSeconds = 0.07f;
  static constexpr float _maxUpdateInvervalInSeconds = 0.5f;
  static constexpr const char* _confidenceThresholdPropertyName = "_ConfidenceThreshold";

  bool UseRawDepth = true;
  Ref<Slider> ConfidenceSlider;
  float OffsetFromCamera = 1.0f;

  RawPointCloudBlender();

  void Reset();
  // Copies a YUV 4:2:0 camera image into the camera buffers.
  void OnImageAvailable(const ArCpuImage& image);
  void UpdateRawPointCloud();
  static void ConvertYuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t rgb[3]);
  // The camera row of depth row i (d rows, over a camera image of cw x ch).
  static int CameraRow(int i, int depthWidth, int depthHeight, int cameraWidth, int cameraHeight);

  void Start() override;
  void Update() override;

  // The clock the updates are paced by, in seconds: the engine's real time unless set (a judge of
  // fixed-step frames sets the frame clock, so that which frames are taken does not follow the
  // machine's speed).
  using Clock = std::function<double()>;
  void SetClock(Clock clock) { _clock = std::move(clock); }

  int VerticesCount() const { return _verticesCount; }
  int VerticesIndex() const { return _verticesIndex; }
  const Vec3& Vertex(int slot) const { return _vertices[std::size_t(slot)]; }
  const std::uint8_t* ColorBytes(int slot) const { return _colors[std::size_t(slot)].rgba; }
  const std::shared_ptr<Mesh>& GetMesh() const { return _mesh; }
  // One depth image with its confidence and camera, as an update reads it from the depth hub.
  struct DepthFrame {
    const std::int16_t* depth = nullptr;  // millimetres, width x height
    const std::uint8_t* confidence = nullptr;
    int width = 0, height = 0;
    Vec2 focalLength{1.0f}, principalPoint{0.0f};
    Mat4 depthToWorld{1.0f};
  };
  // Adds a point for every pixel with depth and confidence, coloured from the camera buffers.
  void AddDepthFrame(const DepthFrame& frame);
  // Adds one point (for the ring's own bookkeeping and its tests).
  void AddPoint(const Vec3& point, const std::uint8_t rgba[4]);
  // Sends the slots written since the last call to the mesh.
  void FlushToMesh();

 private:
  struct Rgba {
    std::uint8_t rgba[4];
  };
  bool _initialized = false;
  std::shared_ptr<Mesh> _mesh;
  std::vector<Vec3> _vertices;
  std::vector<Rgba> _colors;
  std::vector<Color> _colorScratch;
  std::vector<int> _columns;  // camera column of each depth column
  int _verticesCount = 0;
  int _verticesIndex = 0;
  int _dirtyFirst = -1, _dirtyEnd = -1;  // slots written since the last flush
  bool _dirtyWrapped = false;
  std::vector<std::uint8_t> _cameraBufferY, _cameraBufferU, _cameraBufferV;
  int _cameraWidth = 0, _cameraHeight = 0;
  float _updateInvervalInSeconds = _minUpdateInvervalInSeconds;
  double _lastUpdateTimeSeconds = -1e9;
  Clock _clock;
  Material* _pointCloudMaterial = nullptr;
};

}  // namespace kelvaron
