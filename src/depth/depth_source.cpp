/*
 * Holds the program's current depth, raw depth and confidence in static state, so callers need no
 * component reference. Start loads the data source and creates placeholder textures; each Update
 * then binds textures to the registered targets' materials, works out which kinds are needed and
 * has the source refill them. Getters can also refresh on demand, and the update flags link the
 * two routes: a getter asks the source for data only while the flags that cover its kind are
 * false. Most entry points first attach a component to the main camera if none is alive.
 */
#include "depth/depth_source.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "depth/current_ar_session.hpp"
#include "depth/depth_data_source.hpp"
#include "depth/depth_data_source_config.hpp"
#include "depth/depth_target.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/texture.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

const std::string DepthSource::_currentDepthTexturePropertyName = "_CurrentDepthTexture";
const std::string DepthSource::_topLeftRightPropertyName = "_UvTopLeftRight";
const std::string DepthSource::_bottomLeftRightPropertyName = "_UvBottomLeftRight";
const std::string DepthSource::_occlusionBlendingScale = "_OcclusionBlendingScale";

std::shared_ptr<Texture2D> DepthSource::_depthTexture;
std::shared_ptr<Texture2D> DepthSource::_rawDepthTexture;
std::shared_ptr<Texture2D> DepthSource::_confidenceTexture;
bool DepthSource::_newRawDepthAvailable = false;
std::vector<Ref<DepthTarget>> DepthSource::_depthTargets;
// Start points this at the component that started last, so a component placed by hand takes over
// from an earlier one.
DepthSource::InstanceRef DepthSource::_instance;
Mat4 DepthSource::_screenRotation{1.0f};
Mat4 DepthSource::_localToWorldTransform{1.0f};
// These three flags tell the getters that a kind is already being refreshed. Update recomputes
// them every frame, and a texture getter sets its own after refreshing on demand, so that repeated
// calls before the next Update do not load the image again.
bool DepthSource::_updateDepth = false;
bool DepthSource::_updateRawDepth = false;
bool DepthSource::_updateConfidence = false;
// The "always" flags request a refresh even when no registered target needs that kind. Start
// switches on only the one for depth.
bool DepthSource::_alwaysUpdateDepth = false;
bool DepthSource::_alwaysUpdateRawDepth = false;
bool DepthSource::_alwaysUpdateConfidence = false;
std::shared_ptr<IDepthDataSource> DepthSource::_depthDataSource;

namespace {
// What readers get while there is no data source.
const std::vector<std::int16_t> kNoDepth;
const std::vector<std::uint8_t> kNoConfidence;

constexpr float kOcclusionBlendingScale = 0.5f;

std::shared_ptr<Texture2D> CreatePlaceholder(TextureFormat format, FilterMode filter) {
  auto texture = std::make_shared<Texture2D>(2, 2, format, false);
  texture->SetFilter(filter);
  texture->SetWrap(WrapMode::Clamp);
  return texture;
}

// Copies all texels of `source` into `destination` (same size and format). The graphics device
// copies on the GPU; without one (headless tools and tests) the CPU bytes are copied instead.
void CopyTexels(Texture2D& source, Texture2D& destination) {
  Engine* engine = Engine::Current();
  if (auto* device = engine ? engine->Service<IRenderDevice>() : nullptr) {
    // A device that reports failure falls through to the CPU copy below.
    if (device->CopyTexture(source, destination)) return;
  }
  destination.LoadRawTextureData(source.RawData().data(), source.RawData().size());
}
}  // namespace

// ---- Properties ----

DepthSource* DepthSource::Instance() {
  return _instance.Get();
}

IDepthDataSource* DepthSource::DepthDataSource() {
  // The call that attaches the component for the first time still gets null here, because the
  // source is loaded only in Start.
  CheckAttachedToScene();
  return _depthDataSource.get();
}

bool DepthSource::Initialized() {
  CheckAttachedToScene();
  return _depthDataSource && _depthDataSource->Initialized();
}

Vec2 DepthSource::FocalLength() {
  CheckAttachedToScene();
  return _depthDataSource ? _depthDataSource->FocalLength() : Vec2(0.0f);
}

Vec2 DepthSource::PrincipalPoint() {
  CheckAttachedToScene();
  return _depthDataSource ? _depthDataSource->PrincipalPoint() : Vec2(0.0f);
}

Vec2i DepthSource::ImageDimensions() {
  CheckAttachedToScene();
  return _depthDataSource ? _depthDataSource->ImageDimensions() : Vec2i(0);
}

int DepthSource::DepthWidth() {
  // Unlike ImageDimensions, the width and height helpers attach no component; they only read, and
  // give 0 without a source.
  return _depthDataSource ? _depthDataSource->ImageDimensions().x : 0;
}

int DepthSource::DepthHeight() {
  return _depthDataSource ? _depthDataSource->ImageDimensions().y : 0;
}

bool DepthSource::NewRawDepthAvailable() {
  CheckAttachedToScene();
  // Returns the answer that Update stored for this frame. Asking the source directly would mark
  // the timestamp as seen and could hide a new image from other readers.
  return _newRawDepthAvailable;
}

// Returns a reference to the static pointer, and the source may replace the object behind it. A
// caller that needs one fixed texture should copy the pointer or take a snapshot.
const std::shared_ptr<Texture2D>& DepthSource::DepthTexture() {
  CheckAttachedToScene();
  if (!_updateDepth && _depthDataSource) {
    _depthDataSource->UpdateDepthTexture(_depthTexture);
    _updateDepth = true;
  }
  return _depthTexture;
}

const std::shared_ptr<Texture2D>& DepthSource::RawDepthTexture() {
  CheckAttachedToScene();
  if (!_updateRawDepth && _depthDataSource) {
    _depthDataSource->UpdateRawDepthTexture(_rawDepthTexture);
    _updateRawDepth = true;
  }
  return _rawDepthTexture;
}

const std::shared_ptr<Texture2D>& DepthSource::ConfidenceTexture() {
  CheckAttachedToScene();
  // A refresh of depth or raw depth in this frame means confidence was (or will be) refreshed too.
  if (!_updateDepth && !_updateRawDepth && !_updateConfidence && _depthDataSource) {
    _depthDataSource->UpdateConfidenceTexture(_confidenceTexture);
    _updateConfidence = true;
  }
  return _confidenceTexture;
}

const std::vector<std::int16_t>& DepthSource::DepthArray() {
  CheckAttachedToScene();
  if (!_depthDataSource) return kNoDepth;
  // Leaves the flag false on purpose: only the array is refilled, so the texture getter must still
  // load its own. Until the flag is set, each call therefore asks the source again.
  if (!_updateDepth) _depthDataSource->UpdateDepthArray();
  return _depthDataSource->DepthArray();
}

const std::vector<std::int16_t>& DepthSource::RawDepthArray() {
  CheckAttachedToScene();
  if (!_depthDataSource) return kNoDepth;
  if (!_updateRawDepth) _depthDataSource->UpdateRawDepthArray();
  return _depthDataSource->RawDepthArray();
}

const std::vector<std::uint8_t>& DepthSource::ConfidenceArray() {
  CheckAttachedToScene();
  if (!_depthDataSource) return kNoConfidence;
  // Either depth flag is enough, because Update refreshes confidence together with both kinds.
  if (!_updateDepth && !_updateRawDepth) _depthDataSource->UpdateConfidenceArray();
  return _depthDataSource->ConfidenceArray();
}

// ---- Snapshots ----

std::shared_ptr<Texture2D> DepthSource::TextureSnapshot(const std::shared_ptr<Texture2D>& source,
                                                        std::shared_ptr<Texture2D> snapshot) {
  // Without a source texture the caller's snapshot comes back untouched, which may be null.
  if (!source) return snapshot;
  if (!snapshot) {
    snapshot =
        std::make_shared<Texture2D>(source->Width(), source->Height(), source->Format(), false);
    snapshot->Apply();
  } else if (snapshot->Width() != source->Width() || snapshot->Height() != source->Height()) {
    // A resize keeps the snapshot's format; the copy needs the source's.
    snapshot->Reinitialize(source->Width(), source->Height(), source->Format(), false);
    snapshot->Apply();
  } else if (snapshot->Format() != source->Format()) {
    snapshot->Reinitialize(source->Width(), source->Height(), source->Format(), false);
  }
  // Writes into the snapshot object itself, so everyone who shares that pointer sees the new
  // contents. Passing the previous snapshot back in avoids a new allocation.
  CopyTexels(*source, *snapshot);
  return snapshot;
}

std::shared_ptr<Texture2D> DepthSource::GetDepthTextureSnapshot(
    std::shared_ptr<Texture2D> snapshot) {
  return TextureSnapshot(DepthTexture(), std::move(snapshot));
}

std::shared_ptr<Texture2D> DepthSource::GetRawDepthTextureSnapshot(
    std::shared_ptr<Texture2D> snapshot) {
  return TextureSnapshot(RawDepthTexture(), std::move(snapshot));
}

std::shared_ptr<Texture2D> DepthSource::GetConfidenceTextureSnapshot(
    std::shared_ptr<Texture2D> snapshot) {
  return TextureSnapshot(ConfidenceTexture(), std::move(snapshot));
}

std::vector<std::int16_t> DepthSource::GetDepthArraySnapshot() {
  // Returns a copy, which later refreshes cannot change, whereas DepthArray refers to the source's
  // own storage.
  return DepthArray();
}

std::vector<std::int16_t>& DepthSource::GetDepthArraySnapshot(std::vector<std::int16_t>& snapshot) {
  const auto& depth = DepthArray();
  // This overload adapts the snapshot's length to the image; the raw depth and confidence
  // overloads keep the length they are given.
  snapshot.resize(depth.size());
  std::copy(depth.begin(), depth.end(), snapshot.begin());
  return snapshot;
}

namespace {
// Copies as many leading elements as the snapshot holds; a snapshot longer than the source keeps
// its tail instead of reading past the source.
template <typename T>
std::vector<T>& CopyLeading(const std::vector<T>& source, std::vector<T>& snapshot) {
  // With 100 source elements and room for 60, the first 60 are copied; with room for 120, the last
  // 20 keep their old values.
  const std::size_t n = std::min(source.size(), snapshot.size());
  std::copy_n(source.begin(), n, snapshot.begin());
  return snapshot;
}
}  // namespace

std::vector<std::int16_t> DepthSource::GetRawDepthArraySnapshot() {
  return RawDepthArray();
}

std::vector<std::int16_t>& DepthSource::GetRawDepthArraySnapshot(
    std::vector<std::int16_t>& snapshot) {
  // The caller must size the snapshot beforehand, since an empty vector receives nothing.
  return CopyLeading(RawDepthArray(), snapshot);
}

std::vector<std::uint8_t> DepthSource::GetConfidenceArraySnapshot() {
  return ConfidenceArray();
}

std::vector<std::uint8_t>& DepthSource::GetConfidenceArraySnapshot(
    std::vector<std::uint8_t>& snapshot) {
  // Here too the vector's length decides how much is copied.
  return CopyLeading(ConfidenceArray(), snapshot);
}

// ---- Registry ----

void DepthSource::AddDepthTarget(DepthTarget* target) {
  CheckAttachedToScene();
  if (!target) return;
  for (const auto& t : _depthTargets)
    if (t.Get() == target) return;
  // Registration stores a Ref that is tested before each use, so a target destroyed without being
  // removed is skipped.
  _depthTargets.emplace_back(target);
  // Binds the texture right away; the display corners and the blending scale follow with the next
  // Start or Update.
  if (target->DepthTargetMaterial) SetDepthTexture(*target);
}

void DepthSource::RemoveDepthTarget(DepthTarget* target) {
  CheckAttachedToScene();
  // Entries of destroyed targets go too.
  std::erase_if(_depthTargets,
                [target](const Ref<DepthTarget>& t) { return !t || t.Get() == target; });
}

// Builds a new list of the live targets, so the registry may change while a caller walks the
// result. The pointers are meant for immediate use, not for keeping.
std::vector<DepthTarget*> DepthSource::DepthTargets() {
  std::vector<DepthTarget*> out;
  for (const auto& t : _depthTargets)
    if (DepthTarget* target = t.Get()) out.push_back(target);
  return out;
}

float DepthSource::GetRegionConfidence(const RectI& region) {
  // The same -1 that the data source uses for "no value", so callers need one test only.
  return _depthDataSource ? _depthDataSource->GetRegionConfidence(region) : -1.0f;
}

// ---- Class state ----

void DepthSource::ResetClassState() {
  // Static fields outlive the component and its scene, so a static field added to the class needs
  // its reset here too.
  _depthTexture.reset();
  _rawDepthTexture.reset();
  _confidenceTexture.reset();
  _newRawDepthAvailable = false;
  _depthTargets.clear();
  _instance.Set(nullptr);
  _screenRotation = Mat4(1.0f);
  _localToWorldTransform = Mat4(1.0f);
  _updateDepth = _updateRawDepth = _updateConfidence = false;
  _alwaysUpdateDepth = _alwaysUpdateRawDepth = _alwaysUpdateConfidence = false;
  _depthDataSource.reset();
}

void DepthSource::CheckAttachedToScene() {
  // A destroyed instance reads as null here, so the next call attaches a new one. Without a main
  // camera nothing is attached, and callers have to cope with the fallback values.
  if (_instance.Get()) return;
  Camera* mainCamera = Camera::Main();
  if (!mainCamera) return;
  // Its Start runs before its first frame, as for any component.
  _instance.Set(mainCamera->GetObject().AddComponent<DepthSource>());
}

// ---- Hooks ----

void DepthSource::Start() {
  std::string error;
  auto config = GetEngine().GetAssets().LoadResource<DepthDataSourceConfig>(
      DepthDataSourceConfig::kResourceName, &error);
  // When the config has no usable source, the pointer keeps the value it had.
  if (config && config->DepthDataSource)
    _depthDataSource = config->DepthDataSource;
  else if (!config)
    Log::Error("DepthSource: no depth data source configured: " + error);
  // (A config naming no usable class has logged why when it was loaded.)

  _instance.Set(this);
  _alwaysUpdateDepth = true;

  // Small placeholders give materials a valid texture before the first image arrives; the source
  // reallocates them to the image size. Point filtering keeps neighbouring raw depth and
  // confidence samples from being blended.
  _depthTexture = CreatePlaceholder(TextureFormat::RGB565, FilterMode::Bilinear);
  _rawDepthTexture = CreatePlaceholder(TextureFormat::RGB565, FilterMode::Point);
  _confidenceTexture = CreatePlaceholder(TextureFormat::R8, FilterMode::Point);

  // Targets can register before Start has run, so those already listed are bound to the new
  // textures here.
  for (DepthTarget* target : DepthTargets()) {
    Material* material = target->DepthTargetMaterial.get();
    if (!material) continue;
    SetDepthTexture(*target);
    UpdateScreenOrientationOnMaterial(*material);
    SetAlphaForBlendedOcclusionProperties(*material);
  }
}

void DepthSource::Update() {
  // Has to come first: the pose below multiplies the camera matrix by this rotation, which turns a
  // vertex before the camera pose is applied.
  UpdateScreenOrientation();
  // Without a main camera the previous pose stays.
  if (Camera* mainCamera = Camera::Main())
    _localToWorldTransform = mainCamera->GetTransform().LocalToWorldMatrix() * _screenRotation;

  bool anyDepth = false;
  bool anyRawDepth = false;
  // The kind is noted before the material is tested, so a target without a material still keeps
  // its kind refreshed.
  for (DepthTarget* target : DepthTargets()) {
    (target->UseRawDepth ? anyRawDepth : anyDepth) = true;
    Material* material = target->DepthTargetMaterial.get();
    if (!material) continue;
    // May refresh on demand through the getter if the flag left by the previous frame is false.
    SetDepthTexture(*target);
    UpdateScreenOrientationOnMaterial(*material);
    SetAlphaForBlendedOcclusionProperties(*material);
  }

  // Replaces whatever the getters set since the last frame, so a kind read only on demand drops
  // back to false and its next read loads a new image.
  _updateDepth = anyDepth || _alwaysUpdateDepth;
  _updateRawDepth = anyRawDepth || _alwaysUpdateRawDepth;
  // Confidence follows both depth kinds; the confidence getters rely on this when they skip their
  // own refresh.
  _updateConfidence = _updateDepth || _updateRawDepth || _alwaysUpdateConfidence;

  if (!_depthDataSource) {
    _newRawDepthAvailable = false;
    return;
  }
  // Asked once per frame, even when raw depth is not needed, because each call marks the timestamp
  // as seen.
  _newRawDepthAvailable = _depthDataSource->NewRawDepthAvailable();
  // With ReprojectIntermediateRawDepth off, the raw texture is loaded only when the timestamp has
  // changed, and otherwise keeps its last contents.
  if (_updateRawDepth && (ReprojectIntermediateRawDepth || _newRawDepthAvailable))
    _depthDataSource->UpdateRawDepthTexture(_rawDepthTexture);
  if (_updateConfidence) _depthDataSource->UpdateConfidenceTexture(_confidenceTexture);
  if (_updateDepth) _depthDataSource->UpdateDepthTexture(_depthTexture);
}

// ---- Materials ----

void DepthSource::SetDepthTexture(DepthTarget& target) {
  // Calling the getter can itself load the image, so binding a target also makes sure that its
  // kind has been refreshed.
  const std::shared_ptr<Texture2D>& texture =
      target.UseRawDepth ? RawDepthTexture() : DepthTexture();
  Material* material = target.DepthTargetMaterial.get();
  if (!material || !texture) return;
  if (target.SetAsMainTexture) {
    // Compares the texture objects so that the material is touched only when the source or Start
    // has replaced the texture. New contents in the same object need no rebinding.
    if (material->MainTexture().get() != texture.get()) material->SetMainTexture(texture);
  } else if (material->HasProperty(_currentDepthTexturePropertyName) &&
             material->GetTexture(_currentDepthTexturePropertyName).get() != texture.get()) {
    material->SetTexture(_currentDepthTexturePropertyName, texture);
  }
}

void DepthSource::UpdateScreenOrientationOnMaterial(Material& material) {
  // Without an AR session the material keeps the vectors it has.
  auto uvs = CurrentDisplayUvs();
  if (!uvs) return;
  // Packs two corners into one vector, left in xy and right in zw: corners (0, 0) and (1, 0) give
  // (0, 0, 1, 0).
  material.SetVector(_topLeftRightPropertyName,
                     Vec4(uvs->TopLeft.x, uvs->TopLeft.y, uvs->TopRight.x, uvs->TopRight.y));
  material.SetVector(_bottomLeftRightPropertyName, Vec4(uvs->BottomLeft.x, uvs->BottomLeft.y,
                                                        uvs->BottomRight.x, uvs->BottomRight.y));
}

void DepthSource::SetAlphaForBlendedOcclusionProperties(Material& material) {
  // Written on every Update, so a different value set on a registered target's material does not
  // last.
  material.SetFloat(_occlusionBlendingScale, kOcclusionBlendingScale);
}

void DepthSource::UpdateScreenOrientation() {
  Engine* engine = Engine::Current();
  // Without an engine the last rotation stays in force, as it does for an unknown orientation.
  if (!engine) return;
  // Rotations about Z, written out so that quarter turns stay exact. Columns are the images of the
  // x and y axes.
  Mat4 rotation(1.0f);
  switch (engine->GetInput().Orientation()) {
    case ScreenOrientation::Portrait:  // -90 degrees: (x, y, z) -> (y, -x, z)
      rotation[0] = Vec4(0, -1, 0, 0);
      rotation[1] = Vec4(1, 0, 0, 0);
      break;
    case ScreenOrientation::PortraitUpsideDown:  // +90 degrees: (x, y, z) -> (-y, x, z)
      rotation[0] = Vec4(0, 1, 0, 0);
      rotation[1] = Vec4(-1, 0, 0, 0);
      break;
    case ScreenOrientation::LandscapeLeft:  // identity
      break;
    case ScreenOrientation::LandscapeRight:  // 180 degrees: (x, y, z) -> (-x, -y, z)
      rotation[0] = Vec4(-1, 0, 0, 0);
      rotation[1] = Vec4(0, -1, 0, 0);
      break;
    default:
      return;  // any other orientation keeps the previous rotation
  }
  // Stored only after a known orientation was matched, so the pose never uses a half-built matrix.
  _screenRotation = rotation;
}

KELVARON_REGISTER_CLASS(DepthSource, [](auto& c) {
  c.Field("ReprojectIntermediateRawDepth", &DepthSource::ReprojectIntermediateRawDepth);
});

}  // namespace kelvaron
