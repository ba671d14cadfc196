/*
 * Builds a growing coloured point cloud from successive depth images. When new raw depth arrives,
 * Update first copies the camera image into the YUV buffers and then runs the paced depth pass,
 * which takes its colours from those buffers. Points go into a CPU-side ring, and a dirty range
 * records which slots the mesh still lacks until FlushToMesh uploads them. The ring counters and
 * the dirty range must change together, in AddPoint as in the inlined loop of AddDepthFrame.
 */
#include "meshes/raw_point_cloud_blender.hpp"

#include <algorithm>
#include <stdexcept>

#include "depth/depth_source.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/mesh.hpp"
#include "engine/rendering/mesh_filter.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/ui/slider.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

RawPointCloudBlender::RawPointCloudBlender()
    : _vertices(std::size_t(_maxVerticesInBuffer), Vec3(0.0f)),
      _colors(std::size_t(_maxVerticesInBuffer), Rgba{{0, 0, 0, 0}}) {
  // Measured from zero, the first update waits until the clock itself has reached the update
  // interval.
  _lastUpdateTimeSeconds = 0;
}

void RawPointCloudBlender::Start() {
  _mesh = std::make_shared<Mesh>();
  _mesh->SetName("RawPointCloud");
  _mesh->SetIndexFormat(IndexFormat::UInt32);
  _mesh->MarkDynamic();
  // The mesh gets its full size here, so later uploads only overwrite ranges of it. Index i names
  // slot i, so a draw count of n shows slots 0 to n - 1, and the zero count set below hides the
  // unused ones.
  _mesh->SetVertices(_vertices);
  _mesh->SetColors(std::vector<Color>(_vertices.size(), Color(0, 0, 0, 0)));
  std::vector<std::uint32_t> indices(_vertices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
  _mesh->SetIndices(std::move(indices), MeshTopology::Points, 0, false);
  _mesh->SetDrawCount(0, 0);
  if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(_mesh);
  if (auto* renderer = GetComponent<Renderer>()) _pointCloudMaterial = renderer->GetMaterial();
  _verticesCount = 0;
  _verticesIndex = 0;
  if (!ConfidenceSlider) throw std::runtime_error("ConfidenceSlider is not assigned.");
}

void RawPointCloudBlender::Reset() {
  _verticesCount = 0;
  _verticesIndex = 0;
  // Pending slots are forgotten rather than uploaded. The old points stay in the arrays, but with
  // a draw count of zero they are not drawn, and new points overwrite them from slot 0.
  _dirtyFirst = _dirtyEnd = -1;
  if (_mesh) _mesh->SetDrawCount(0, 0);
}

void RawPointCloudBlender::Update() {
  if (!_initialized && DepthSource::Initialized()) _initialized = true;
  auto* session = GetEngine().Service<IArSession>();
  if (session && DepthSource::NewRawDepthAvailable()) {
    ArCpuImage image = session->Frame().AcquireCameraImage();
    // Without a camera image there are no matching colours, so the depth is passed over for this
    // frame, and the interval below keeps its old value.
    if (!image.Valid()) {
      image.Release();
      return;
    }
    OnImageAvailable(image);
    image.Release();
    UpdateRawPointCloud();
  }
  const float frameTime = GetEngine().GetTime().DeltaTime();
  // Frames of 0.07 s or less give t = 0 and the minimum interval. A frame of 0.27 s gives t = 0.2
  // and 0.07 + 0.43 * 0.2 = 0.156 s. The result paces the next frame, since this one has already
  // had its update.
  const float t = std::clamp(frameTime - 0.07f, 0.0f, 1.0f);
  _updateInvervalInSeconds =
      _minUpdateInvervalInSeconds + (_maxUpdateInvervalInSeconds - _minUpdateInvervalInSeconds) * t;
}

void RawPointCloudBlender::OnImageAvailable(const ArCpuImage& image) {
  const int w = image.Width(), h = image.Height();
  if (w <= 0 || h <= 0 || image.PlaneCount() < 3) return;
  // Chroma has half the resolution, rounded up so that an odd last column or row still has a
  // sample: 641 pixels need 321.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  if (w != _cameraWidth || h != _cameraHeight) {
    _cameraWidth = w;
    _cameraHeight = h;
    // New buffers start as luma 0 and chroma 128, close to neutral, so samples the planes do not
    // supply stay near black. At an unchanged size such samples keep the previous image's value.
    _cameraBufferY.assign(std::size_t(w) * std::size_t(h), 0);
    _cameraBufferU.assign(std::size_t(cw) * std::size_t(ch), 128);
    _cameraBufferV.assign(std::size_t(cw) * std::size_t(ch), 128);
  }
  // Each plane row by row, sample by sample, never reading past the plane's bytes.
  auto copy = [](const ArImagePlane& plane, int width, int height, std::vector<std::uint8_t>& out) {
    // A reported stride of 0 would read the same byte for a whole row, so it counts as 1.
    const int pixel = std::max(plane.PixelStride, 1);
    for (int y = 0; y < height; ++y) {
      const long long row = static_cast<long long>(y) * plane.RowStride;
      for (int x = 0; x < width; ++x) {
        // With a row stride of 640 and a pixel stride of 2, sample x = 3 of row 1 lies at 640 + 6
        // = 646.
        const long long at = row + static_cast<long long>(x) * pixel;
        if (at < 0 || at >= plane.DataLength) break;
        out[std::size_t(x) + std::size_t(y) * std::size_t(width)] = plane.Data[at];
      }
    }
  };
  copy(image.Plane(0), w, h, _cameraBufferY);
  copy(image.Plane(1), cw, ch, _cameraBufferU);
  copy(image.Plane(2), cw, ch, _cameraBufferV);
}

int RawPointCloudBlender::CameraRow(int i, int depthWidth, int depthHeight, int cameraWidth,
                                    int cameraHeight) {
  // For 160 x 90 depth over a 640 x 480 camera image, covered is 360 rows, so depth row 0 maps to
  // row 60 and depth row 45 to 60 + 45 * 360 / 90 = 240.
  const int covered = static_cast<int>(float(depthHeight) / float(depthWidth) * float(cameraWidth));
  const int row = (cameraHeight - covered) / 2 + i * covered / depthHeight;
  // A depth image taller than the camera image (relative to its width) would start above row 0.
  return std::clamp(row, 0, cameraHeight - 1);
}

void RawPointCloudBlender::ConvertYuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v,
                                           std::uint8_t rgb[3]) {
  const float yf = y / 255.0f;
  // Bytes 0 to 255 spread over -0.436 to 0.436 here and -0.615 to 0.615 for v. Byte 128 falls
  // slightly above zero, and the final casts truncate, so y = 255 with u = v = 128 gives 255, 254,
  // 255.
  const float uf = u * 0.872f / 255.0f - 0.436f;
  const float vf = v * 1.23f / 255.0f - 0.615f;
  const float r = std::clamp(yf + 1.13983f * vf, 0.0f, 1.0f);
  const float g = std::clamp(yf - 0.39465f * uf - 0.5806f * vf, 0.0f, 1.0f);
  const float b = std::clamp(yf + 2.03211f * uf, 0.0f, 1.0f);
  rgb[0] = static_cast<std::uint8_t>(r * 255.0f);
  rgb[1] = static_cast<std::uint8_t>(g * 255.0f);
  rgb[2] = static_cast<std::uint8_t>(b * 255.0f);
}

void RawPointCloudBlender::AddPoint(const Vec3& point, const std::uint8_t rgba[4]) {
  // Counts up to 999,999 and stays there once the ring has filled, while the write index goes on
  // wrapping.
  if (_verticesCount <= _maxVerticesInBuffer - 2) ++_verticesCount;
  // The dirty range is one contiguous span and cannot describe slots at both ends of the ring,
  // hence the upload before the index returns to 0.
  if (_verticesIndex >= _maxVerticesInBuffer) {
    // Wrapping: what was written at the end goes first.
    FlushToMesh();
    _verticesIndex = 0;
  }
  const int slot = _verticesIndex++;
  _vertices[std::size_t(slot)] = point;
  std::copy(rgba, rgba + 4, _colors[std::size_t(slot)].rgba);
  if (_dirtyFirst < 0) _dirtyFirst = slot;
  _dirtyEnd = slot + 1;
}

void RawPointCloudBlender::FlushToMesh() {
  if (!_mesh || _dirtyFirst < 0) return;
  // The end is exclusive: writing slots 10 to 14 leaves 10 and 15, so 5 slots are sent.
  const int count = _dirtyEnd - _dirtyFirst;
  _colorScratch.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* c = _colors[std::size_t(_dirtyFirst + i)].rgba;
    _colorScratch[std::size_t(i)] = Color(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
  }
  _mesh->UpdateVertices(_dirtyFirst, &_vertices[std::size_t(_dirtyFirst)], _colorScratch.data(), count);
  _dirtyFirst = _dirtyEnd = -1;
}

namespace {

// The terms of ConvertYuvToRgb per byte value, computed with the same float operations, so that
// a lookup gives exactly what the conversion gives.
std::uint8_t Channel(float c) {
  // The clamp must come before the cast, because converting a float outside the byte's range is
  // undefined behaviour.
  return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f);
}

// Red and blue depend on two bytes each, so they are tabled whole; green keeps its last term.
struct YuvTables {
  // Green depends on all three bytes, and a full table would need 256 * 256 * 256 entries.
  // Splitting off the v term leaves one subtraction and one Channel call per pixel.
  float gv[256];
  float yMinusGu[256 * 256];  // [y * 256 + u]
  std::uint8_t r[256 * 256];  // [y * 256 + v]
  std::uint8_t b[256 * 256];  // [y * 256 + u]
  YuvTables() {
    float y[256], rv[256], gu[256], bu[256];
    for (int i = 0; i < 256; ++i) {
      const float uf = i * 0.872f / 255.0f - 0.436f, vf = i * 1.23f / 255.0f - 0.615f;
      y[i] = i / 255.0f;
      rv[i] = 1.13983f * vf;
      gu[i] = 0.39465f * uf;
      gv[i] = 0.5806f * vf;
      bu[i] = 2.03211f * uf;
    }
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c) {
        r[a * 256 + c] = Channel(y[a] + rv[c]);
        b[a * 256 + c] = Channel(y[a] + bu[c]);
        // Subtracting the u term first and the v term at lookup keeps the left-to-right order of
        // ConvertYuvToRgb, and with it the same float rounding.
        yMinusGu[a * 256 + c] = y[a] - gu[c];
      }
  }
};

}  // namespace

void RawPointCloudBlender::AddDepthFrame(const DepthFrame& f) {
  if (_cameraBufferY.empty() || f.width <= 0 || f.height <= 0) return;
  static const auto* tables = new YuvTables();  // 320 KB, kept for the program's life
  const int cw = _cameraWidth, ch = _cameraHeight, chromaWidth = (cw + 1) / 2;
  _columns.resize(std::size_t(f.width));
  // The column mapping is the same for every row, so it is worked out once per frame: with 160
  // depth columns over 640 camera columns, column 3 reads camera column 12.
  for (int j = 0; j < f.width; ++j) _columns[std::size_t(j)] = std::min(j * cw / f.width, cw - 1);
  // The ring's counters live in locals: the colour bytes written below may alias any member.
  int count = _verticesCount, index = _verticesIndex, dirtyFirst = _dirtyFirst, dirtyEnd = _dirtyEnd;
  Vec3* vertices = _vertices.data();
  Rgba* colors = _colors.data();
  const int* columns = _columns.data();
  const std::uint8_t* bufferU = _cameraBufferU.data();
  const std::uint8_t* bufferV = _cameraBufferV.data();
  for (int i = 0; i < f.height; ++i) {
    const int cy = CameraRow(i, f.width, f.height, cw, ch);
    const std::uint8_t* yRow = &_cameraBufferY[std::size_t(cy) * std::size_t(cw)];
    // One chroma sample serves a 2 x 2 block. In a 640-wide image, camera row 241 and column 101
    // use chroma index 120 * 320 + 50 = 38450.
    const std::size_t chromaRow = std::size_t(cy / 2) * std::size_t(chromaWidth);
    // Image rows count downwards while y points up, hence the minus sign. The value is constant
    // along a row and only needs scaling by depth.
    const float ny = -(float(i) - f.principalPoint.y) / f.focalLength.y;
    const std::int16_t* depthRow = f.depth + std::size_t(i) * std::size_t(f.width);
    const std::uint8_t* confidenceRow = f.confidence + std::size_t(i) * std::size_t(f.width);
    for (int j = 0; j < f.width; ++j) {
      const float z = depthRow[j] * DepthSource::MillimeterToMeter;
      const std::uint8_t c = confidenceRow[j];
      if (z <= 0 || c == 0) continue;
      // The hub's vertex computation, inlined: this loop runs for every pixel of every update.
      const Vec3 local((float(j) - f.principalPoint.x) * z / f.focalLength.x, ny * z, z);
      const int cx = columns[j];
      const std::uint8_t y = yRow[cx];
      const std::size_t k = chromaRow + std::size_t(cx / 2);
      const std::uint8_t u = bufferU[k], v = bufferV[k];
      if (count <= _maxVerticesInBuffer - 2) ++count;
      if (index >= _maxVerticesInBuffer) {
        // What was written at the end goes before the ring starts over.
        _verticesCount = count, _dirtyFirst = dirtyFirst, _dirtyEnd = dirtyEnd;
        // FlushToMesh reads and clears the members, not the locals, so the range is written back
        // before the call and the local copies are cleared after it.
        FlushToMesh();
        dirtyFirst = dirtyEnd = -1;
        index = 0;
      }
      const int slot = index++;
      // Stored in world space with this frame's pose, so points from earlier frames stay put when
      // the camera moves.
      vertices[slot] = Vec3(f.depthToWorld * Vec4(local, 1.0f));
      // Forms the table index y * 256 + u (or v): y = 2 and u = 3 give 515.
      const unsigned yu = unsigned(y) << 8 | u, yv = unsigned(y) << 8 | v;
      const Rgba colour{{tables->r[yv], Channel(tables->yMinusGu[yu] - tables->gv[v]), tables->b[yu], c}};
      colors[slot] = colour;
      if (dirtyFirst < 0) dirtyFirst = slot;
      dirtyEnd = slot + 1;
    }
  }
  // Without this write-back the next flush would miss the new slots and the next frame would
  // overwrite them.
  _verticesCount = count;
  _verticesIndex = index;
  _dirtyFirst = dirtyFirst;
  _dirtyEnd = dirtyEnd;
}

void RawPointCloudBlender::UpdateRawPointCloud() {
  if (!_initialized || _cameraBufferY.empty()) return;
  const double now = _clock ? _clock() : GetEngine().GetTime().RealtimeSinceStartup();
  if (now - _lastUpdateTimeSeconds < _updateInvervalInSeconds) return;
  // The slider is read only in updates that pass the pacing check, so a change shows with the next
  // of those.
  if (_pointCloudMaterial && ConfidenceSlider)
    _pointCloudMaterial->SetFloat(_confidenceThresholdPropertyName, ConfidenceSlider->Value);
  const int dw = DepthSource::DepthWidth(), dh = DepthSource::DepthHeight();
  if (dw <= 0 || dh <= 0) return;
  const auto& depth = UseRawDepth ? DepthSource::RawDepthArray() : DepthSource::DepthArray();
  const auto& confidence = DepthSource::ConfidenceArray();
  const std::size_t pixels = std::size_t(dw) * std::size_t(dh);
  // The loop indexes both arrays without bounds checks, so a frame whose arrays are shorter than
  // its stated size is dropped here.
  if (depth.size() < pixels || confidence.size() < pixels) return;
  DepthFrame frame;
  frame.depth = depth.data();
  frame.confidence = confidence.data();
  frame.width = dw;
  frame.height = dh;
  frame.focalLength = DepthSource::FocalLength();
  frame.principalPoint = DepthSource::PrincipalPoint();
  frame.depthToWorld = DepthSource::LocalToWorldMatrix();
  AddDepthFrame(frame);
  if (_verticesCount == 0) return;
  FlushToMesh();
  _mesh->SetDrawCount(0, _verticesCount);
  // The drawn slots lie anywhere in the room: bounds that hold them all, not recomputed per point.
  _mesh->SetBounds({Vec3(0.0f), Vec3(50.0f)});
  // Reached only after an upload. The early returns above leave the old time, so the next new
  // depth image can be tried without waiting a full interval.
  _lastUpdateTimeSeconds = now;
}

KELVARON_REGISTER_CLASS(RawPointCloudBlender, [](auto& c) {
  c.Field("UseRawDepth", &RawPointCloudBlender::UseRawDepth);
  c.Field("ConfidenceSlider", &RawPointCloudBlender::ConfidenceSlider);
  c.Field("OffsetFromCamera", &RawPointCloudBlender::OffsetFromCamera);
  c.Method("Reset", &RawPointCloudBlender::Reset);
})

}  // namespace kelvaron
