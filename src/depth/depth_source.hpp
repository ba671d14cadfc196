#pragma once
// The depth hub: one component, normally on the main camera, whose state is all class-level so that
// any code can read depth without holding a reference to it. It owns the active depth data source,
// the depth, raw depth and confidence textures, the screen-rotation and camera matrices, and the
// registry of depth targets (materials that want the depth texture).
//
// Every frame it refreshes the textures that somebody needs (the depth texture always, confidence
// with it, raw depth when a target or AlwaysUpdateRawDepth asks) and pushes the depth texture, the
// display UVs and the blending value into every registered target material. Between frame steps,
// property reads refresh lazily what the step did not.
//
// The first call of an operation with the attach check (marked below) adds a hub to the main camera
// when there is none, so a scene need not place one.
//
// The class-level state lives in the current engine's DepthService (depth_service.hpp): one copy
// per engine, fresh in every new engine. CurrentFrame() gives this frame's depth as one value, for
// code that would rather pass it on than call the hub again.
//
// Without a data source (no config, or one naming no usable class) the hub still runs: arrays are
// empty, sizes zero, depths InvalidDepthValue, and the textures keep their placeholders.
//
// Coordinate spaces of the conversions (depth_reprojection.cpp):
// - Screen XY: pixels, origin bottom-left; screen UV = XY / (screen size - 1).
// - Depth XY: column and row of the depth image, W x H = DepthWidth x DepthHeight;
//   depth UV = XY / (W - 1, H - 1). The display UVs of the AR runtime map screen UV to depth UV;
//   the runtime's top-left and top-right corners belong to screen v = 0.
// - Depth camera space: metres, x to the right of the depth image, y up (against the row
//   direction), z forward; LocalToWorldMatrix takes it to world space.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math.hpp"
#include "depth/depth_frame.hpp"
#include "depth/depth_pixel.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class DepthService;
class DepthTarget;
class IDepthDataSource;
class Material;
class Texture2D;

class DepthSource : public Component {
 public:
  // Depth returned for pixels outside the image, before the source is initialized, and for pixels
  // without depth (metres).
  static constexpr float InvalidDepthValue = 0.0f;
  // From an array element (millimetres) to metres.
  static constexpr float MillimeterToMeter = kDepthMillimetresToMetres;

  // Setting: when false, the frame step refreshes the raw depth texture only in frames in which new
  // raw depth is available.
  bool ReprojectIntermediateRawDepth = true;

  // ---- Properties ----
  static DepthSource* Instance();
  static IDepthDataSource* DepthDataSource();  // attach check
  static bool Initialized();                   // attach check
  static Vec2 FocalLength();                   // attach check
  static Vec2 PrincipalPoint();                // attach check
  static Vec2i ImageDimensions();              // attach check
  static int DepthWidth();
  static int DepthHeight();
  static Mat4 LocalToWorldMatrix();
  static Mat4 ScreenRotation();
  // The value the data source gave in this frame's step; reading it consumes nothing.
  static bool NewRawDepthAvailable();  // attach check

  // Textures refresh at most once per frame: when this frame's step did not, the first read does.
  static const std::shared_ptr<Texture2D>& DepthTexture();       // attach check
  static const std::shared_ptr<Texture2D>& RawDepthTexture();    // attach check
  static const std::shared_ptr<Texture2D>& ConfidenceTexture();  // attach check
  // Arrays: when this frame's step did not refresh them, every read acquires again.
  static const std::vector<std::int16_t>& DepthArray();       // attach check
  static const std::vector<std::int16_t>& RawDepthArray();    // attach check
  static const std::vector<std::uint8_t>& ConfidenceArray();  // attach check

  // Requests to refresh every frame regardless of targets; a change takes effect at the next step.
  static bool AlwaysUpdateDepth();
  static void SetAlwaysUpdateDepth(bool value);
  static bool AlwaysUpdateRawDepth();
  static void SetAlwaysUpdateRawDepth(bool value);
  static bool AlwaysUpdateConfidence();
  static void SetAlwaysUpdateConfidence(bool value);

  // This frame's depth as one value (attach check; no refresh): intrinsics, matrices, orientation,
  // the arrays as last acquired, and the batch unprojector.
  static DepthFrame CurrentFrame();

  // ---- Snapshots (attach check); they belong to the caller ----
  // Without a snapshot, a new texture of the source's size and format is made; a snapshot of
  // another size is resized. The texels are copied on the graphics device.
  static std::shared_ptr<Texture2D> GetDepthTextureSnapshot(std::shared_ptr<Texture2D> snapshot);
  static std::shared_ptr<Texture2D> GetRawDepthTextureSnapshot(std::shared_ptr<Texture2D> snapshot);
  static std::shared_ptr<Texture2D> GetConfidenceTextureSnapshot(
      std::shared_ptr<Texture2D> snapshot);
  // A new copy of the depth array; or `snapshot` resized to the depth array's length (leading
  // elements kept) and filled.
  static std::vector<std::int16_t> GetDepthArraySnapshot();
  static std::vector<std::int16_t>& GetDepthArraySnapshot(std::vector<std::int16_t>& snapshot);
  // A new copy; or as many leading elements as `snapshot` holds (at most the array's length) copied
  // into it, without resizing.
  static std::vector<std::int16_t> GetRawDepthArraySnapshot();
  static std::vector<std::int16_t>& GetRawDepthArraySnapshot(std::vector<std::int16_t>& snapshot);
  static std::vector<std::uint8_t> GetConfidenceArraySnapshot();
  static std::vector<std::uint8_t>& GetConfidenceArraySnapshot(std::vector<std::uint8_t>& snapshot);

  // ---- Registry and queries ----
  // Appends a target once (attach check); a target with a material gets the texture at once.
  static void AddDepthTarget(DepthTarget* target);
  static void RemoveDepthTarget(DepthTarget* target);  // attach check
  // The registered targets in registration order (destroyed ones left out).
  static std::vector<DepthTarget*> DepthTargets();
  // The data source's confidence of the depth in a rectangle of top-left screen pixels; -1 without
  // a data source.
  static float GetRegionConfidence(const RectI& region);

  // ---- Conversions (depth_reprojection.cpp) ----
  static Vec2 ScreenToDepthUV(Vec2 uv);
  static Vec2i ScreenToDepthXY(int x, int y);
  static Vec2i DepthUVtoXY(Vec2 uv);
  static Vec2 DepthXYtoUV(int x, int y);
  static Vec2 DepthXYtoUV(Vec2i xy) { return DepthXYtoUV(xy.x, xy.y); }
  // Metres at a depth pixel of `depthArray` (the hub's depth or raw depth array, or a snapshot of
  // the current size); InvalidDepthValue outside the image, past the array's end, or before the
  // source is initialized.
  static float GetDepthFromXY(int x, int y, const std::vector<std::int16_t>& depthArray);
  static float GetDepthFromUV(Vec2 uv, const std::vector<std::int16_t>& depthArray);
  // The depth camera space point of a depth pixel at depth z (metres); (-inf, -inf, -inf) unless
  // z > 0.
  static Vec3 ComputeVertex(int x, int y, float z);
  static Vec3 ComputeVertex(Vec2 uv, float z);
  static Vec3 TransformVertexToWorldSpace(const Vec3& vertex);
  // The world point that a screen pixel shows, from `depthArray` or (null) the hub's depth array.
  static Vec3 GetVertexInWorldSpaceFromScreenXY(int x, int y,
                                                const std::vector<std::int16_t>* depthArray);
  static Vec3 GetVertexInWorldSpaceFromScreenUV(Vec2 uv,
                                                const std::vector<std::int16_t>* depthArray);
  // A depth-image position (or, relative, an offset) in screen-aligned axes to depth-image columns
  // and rows, by the current screen orientation.
  static Vec2i ReorientDepthXY(int x, int y, bool relativeCoordinates);
  static Vec2 ReorientDepthUV(Vec2 uv, bool relativeCoordinates);

  // Returns the current engine's hub state to its value before the first hub started. A new engine
  // starts that way anyway; this is for code that reuses one engine.
  static void ResetClassState();

  // Hooks.
  void Start() override;
  void Update() override;

 private:
  friend class DepthService;
  // The current engine's state.
  static DepthService& S();
  static void CheckAttachedToScene();
  static void CheckAttachedToScene(DepthService& s);
  static void SetDepthTexture(DepthTarget& target);
  static void UpdateScreenOrientation();
  void UpdateScreenOrientationOnMaterial(Material& material);
  void SetAlphaForBlendedOcclusionProperties(Material& material);
  static std::shared_ptr<Texture2D> TextureSnapshot(const std::shared_ptr<Texture2D>& source,
                                                    std::shared_ptr<Texture2D> snapshot);

  static const std::string _currentDepthTexturePropertyName;
  static const std::string _topLeftRightPropertyName;
  static const std::string _bottomLeftRightPropertyName;
  static const std::string _occlusionBlendingScale;
};

}  // namespace kelvaron
