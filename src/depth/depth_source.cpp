/*
 * Runs the depth hub, a component on the main camera, and the class-level interface through which
 * others read depth. Each frame step updates the camera pose, binds textures to the registered
 * targets' materials, works out which images are wanted and has the data source refresh them. All
 * shared state lives in the current engine's DepthService. The refresh flags there tie the step to
 * the readers: a reader that finds its flag unset acquires the image itself. Many readers also
 * attach a hub to the main camera when none is alive, but the data source arrives only with Start.
 */
#include "depth/depth_source.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "depth/current_ar_session.hpp"
#include "depth/depth_data_source.hpp"
#include "depth/depth_data_source_config.hpp"
#include "depth/depth_service.hpp"
#include "depth/depth_target.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/camera.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/screen_rotation.hpp"
#include "platform/render_device.hpp"

namespace kelvaron {

// These names must match the shader's declarations. Only the texture property is tested with
// HasProperty before it is set; the vectors and the blending scale are set on every target
// material.
const std::string DepthSource::_currentDepthTexturePropertyName = "_CurrentDepthTexture";
const std::string DepthSource::_topLeftRightPropertyName = "_UvTopLeftRight";
const std::string DepthSource::_bottomLeftRightPropertyName = "_UvBottomLeftRight";
const std::string DepthSource::_occlusionBlendingScale = "_OcclusionBlendingScale";

namespace {
// What readers get while there is no data source.
const std::vector<std::int16_t> kNoDepth;
// The array readers return references, so the empty results need static lifetime; a local vector
// would dangle.
const std::vector<std::uint8_t> kNoConfidence;

constexpr float kOcclusionBlendingScale = 0.5f;

// The small size does not matter, because a source reallocates the texture to the image's size
// before loading bytes.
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
  // A device that declines the copy by returning false also ends up on the CPU path below.
  if (auto* device = engine ? engine->Service<IRenderDevice>() : nullptr) {
    if (device->CopyTexture(source, destination)) return;
  }
  destination.LoadRawTextureData(source.RawData().data(), source.RawData().size());
}
}  // namespace

DepthService& DepthSource::S() {
  return DepthService::Current();
}

// ---- Properties ----

DepthSource* DepthSource::Instance() {
  // Null before a hub is attached and after it is destroyed. This accessor does not attach one.
  DepthService& s = S();
  return s._instance.Get();
}

// The service keeps ownership. Do not hold the pointer across a hub Start or ResetClassState,
// either of which can release the source.
IDepthDataSource* DepthSource::DepthDataSource() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  return s._depthDataSource.get();
}

// May attach the hub as a side effect. On a fresh service that first call still returns false, as
// the source is loaded later, in Start.
bool DepthSource::Initialized() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  return s._depthDataSource && s._depthDataSource->Initialized();
}

Vec2 DepthSource::FocalLength() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  return s._depthDataSource ? s._depthDataSource->FocalLength() : Vec2(0.0f);
}

Vec2 DepthSource::PrincipalPoint() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  return s._depthDataSource ? s._depthDataSource->PrincipalPoint() : Vec2(0.0f);
}

Vec2i DepthSource::ImageDimensions() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  return s._depthDataSource ? s._depthDataSource->ImageDimensions() : Vec2i(0);
}

// The pose as of the last Update, with the screen rotation included; identity before the first
// one.
Mat4 DepthSource::LocalToWorldMatrix() {
  DepthService& s = S();
  return s._localToWorldTransform;
}

Mat4 DepthSource::ScreenRotation() {
  DepthService& s = S();
  return s._screenRotation;
}

bool DepthSource::AlwaysUpdateDepth() {
  DepthService& s = S();
  return s._alwaysUpdateDepth;
}

void DepthSource::SetAlwaysUpdateDepth(bool value) {
  DepthService& s = S();
  s._alwaysUpdateDepth = value;
}

bool DepthSource::AlwaysUpdateRawDepth() {
  DepthService& s = S();
  return s._alwaysUpdateRawDepth;
}

void DepthSource::SetAlwaysUpdateRawDepth(bool value) {
  DepthService& s = S();
  s._alwaysUpdateRawDepth = value;
}

bool DepthSource::AlwaysUpdateConfidence() {
  DepthService& s = S();
  return s._alwaysUpdateConfidence;
}

void DepthSource::SetAlwaysUpdateConfidence(bool value) {
  DepthService& s = S();
  s._alwaysUpdateConfidence = value;
}

DepthFrame DepthSource::CurrentFrame() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  return s.Frame();
}

int DepthSource::DepthWidth() {
  DepthService& s = S();
  return s._depthDataSource ? s._depthDataSource->ImageDimensions().x : 0;
}

int DepthSource::DepthHeight() {
  DepthService& s = S();
  return s._depthDataSource ? s._depthDataSource->ImageDimensions().y : 0;
}

// Returns the answer Update stored. Asking the source here would mark the timestamp as seen, and
// the next frame step would then miss the new image.
bool DepthSource::NewRawDepthAvailable() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  return s._newRawDepthAvailable;
}

const std::shared_ptr<Texture2D>& DepthSource::DepthTexture() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  // A set flag means the frame step takes care of this texture. Otherwise the first read acquires
  // the image and sets the flag, so further reads cost nothing until the next Update recomputes
  // it.
  if (!s._updateDepth && s._depthDataSource) {
    s._depthDataSource->UpdateDepthTexture(s._depthTexture);
    s._updateDepth = true;
  }
  return s._depthTexture;
}

const std::shared_ptr<Texture2D>& DepthSource::RawDepthTexture() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  if (!s._updateRawDepth && s._depthDataSource) {
    s._depthDataSource->UpdateRawDepthTexture(s._rawDepthTexture);
    s._updateRawDepth = true;
  }
  return s._rawDepthTexture;
}

const std::shared_ptr<Texture2D>& DepthSource::ConfidenceTexture() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  // A refresh of depth or raw depth in this frame means confidence was (or will be) refreshed too.
  if (!s._updateDepth && !s._updateRawDepth && !s._updateConfidence && s._depthDataSource) {
    s._depthDataSource->UpdateConfidenceTexture(s._confidenceTexture);
    s._updateConfidence = true;
  }
  return s._confidenceTexture;
}

const std::vector<std::int16_t>& DepthSource::DepthArray() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  if (!s._depthDataSource) return kNoDepth;
  // The flag stays unset here because only the array was refilled; setting it would stop
  // DepthTexture from loading its texture. While it is unset every call acquires again, so a loop
  // should fetch the reference once.
  if (!s._updateDepth) s._depthDataSource->UpdateDepthArray();
  return s._depthDataSource->DepthArray();
}

const std::vector<std::int16_t>& DepthSource::RawDepthArray() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  if (!s._depthDataSource) return kNoDepth;
  if (!s._updateRawDepth) s._depthDataSource->UpdateRawDepthArray();
  // This is the source's own array, refilled in place by later updates. Copy it, or take a
  // snapshot, to keep the values.
  return s._depthDataSource->RawDepthArray();
}

const std::vector<std::uint8_t>& DepthSource::ConfidenceArray() {
  DepthService& s = S();
  CheckAttachedToScene(s);
  if (!s._depthDataSource) return kNoConfidence;
  if (!s._updateDepth && !s._updateRawDepth) s._depthDataSource->UpdateConfidenceArray();
  return s._depthDataSource->ConfidenceArray();
}

// ---- Snapshots ----

std::shared_ptr<Texture2D> DepthSource::TextureSnapshot(const std::shared_ptr<Texture2D>& source,
                                                        std::shared_ptr<Texture2D> snapshot) {
  // With no source texture the caller's snapshot comes back untouched, and it may be null.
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
  // By now size and format match on every path, which the texel copy requires.
  CopyTexels(*source, *snapshot);
  return snapshot;
}

std::shared_ptr<Texture2D> DepthSource::GetDepthTextureSnapshot(
    std::shared_ptr<Texture2D> snapshot) {
  // Reads through the lazy getter, so taking a snapshot can acquire an image. Passing in the
  // previous snapshot reuses its texture when size and format still fit.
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
  return DepthArray();
}

std::vector<std::int16_t>& DepthSource::GetDepthArraySnapshot(std::vector<std::int16_t>& snapshot) {
  const auto& depth = DepthArray();
  // Resizes to the image, so any vector will do, even an empty one. The raw depth and confidence
  // overloads never resize.
  snapshot.resize(depth.size());
  std::copy(depth.begin(), depth.end(), snapshot.begin());
  return snapshot;
}

namespace {
// Copies as many leading elements as the snapshot holds; a snapshot longer than the source keeps
// its tail instead of reading past the source.
template <typename T>
std::vector<T>& CopyLeading(const std::vector<T>& source, std::vector<T>& snapshot) {
  // With 10 source elements and a snapshot of 4, the first 4 are copied; with 4 and 10, the last 6
  // keep their old values.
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
  // The caller must size the snapshot beforehand: an empty one stays empty.
  return CopyLeading(RawDepthArray(), snapshot);
}

std::vector<std::uint8_t> DepthSource::GetConfidenceArraySnapshot() {
  return ConfidenceArray();
}

std::vector<std::uint8_t>& DepthSource::GetConfidenceArraySnapshot(
    std::vector<std::uint8_t>& snapshot) {
  return CopyLeading(ConfidenceArray(), snapshot);
}

// ---- Registry ----

void DepthSource::AddDepthTarget(DepthTarget* target) {
  DepthService& s = S();
  CheckAttachedToScene(s);
  if (!target) return;
  // Adding a target twice is harmless, since the second call finds the entry and returns.
  for (const auto& t : s._depthTargets)
    if (t.Get() == target) return;
  s._depthTargets.emplace_back(target);
  // Binds at once instead of waiting for the next frame step. A target whose material is assigned
  // later is picked up by Update.
  if (target->DepthTargetMaterial) SetDepthTexture(*target);
}

void DepthSource::RemoveDepthTarget(DepthTarget* target) {
  DepthService& s = S();
  CheckAttachedToScene(s);
  // Entries of destroyed targets go too.
  std::erase_if(s._depthTargets,
                [target](const Ref<DepthTarget>& t) { return !t || t.Get() == target; });
}

// Returns a separate list of the live targets, so adding or removing targets while walking it does
// not disturb the loop.
std::vector<DepthTarget*> DepthSource::DepthTargets() {
  DepthService& s = S();
  std::vector<DepthTarget*> out;
  for (const auto& t : s._depthTargets)
    if (DepthTarget* target = t.Get()) out.push_back(target);
  return out;
}

float DepthSource::GetRegionConfidence(const RectI& region) {
  DepthService& s = S();
  return s._depthDataSource ? s._depthDataSource->GetRegionConfidence(region) : -1.0f;
}

// ---- Class state ----

void DepthSource::ResetClassState() {
  // Replaces the whole state of the current engine's service: source, textures, flags, matrices,
  // registered targets and the reference to the hub. The hub component itself is not destroyed by
  // this.
  S() = DepthService();
}

void DepthSource::CheckAttachedToScene() {
  CheckAttachedToScene(S());
}

// Takes the service so that readers do not look it up twice. The new hub is recorded right away,
// before its Start, or the next reader would add another one.
void DepthSource::CheckAttachedToScene(DepthService& s) {
  if (s._instance.Get()) return;
  Camera* mainCamera = Camera::Main();
  // Without a main camera nothing is attached and the next call tries again, so readers have to
  // cope with a missing source.
  if (!mainCamera) return;
  // Its Start runs before its first frame, as for any component.
  s._instance.Set(mainCamera->GetObject().AddComponent<DepthSource>());
}

// ---- Hooks ----

void DepthSource::Start() {
  DepthService& s = S();
  std::string error;
  auto config = GetEngine().GetAssets().LoadResource<DepthDataSourceConfig>(
      DepthDataSourceConfig::kResourceName, &error);
  // The config created the source when it was loaded; the hub only shares it. If loading fails,
  // the service keeps the source it had, which is none on a first start.
  if (config && config->DepthDataSource)
    s._depthDataSource = config->DepthDataSource;
  else if (!config)
    Log::Error("DepthSource: no depth data source configured: " + error);
  // (A config naming no usable class has logged why when it was loaded.)

  s._instance.Set(this);
  // Overrides any earlier SetAlwaysUpdateDepth(false); switch it off after Start has run.
  s._alwaysUpdateDepth = true;

  // Created before the loop below: without a data source these are all there is to bind, and
  // SetDepthTexture skips a null texture.
  s._depthTexture = CreatePlaceholder(TextureFormat::RGB565, FilterMode::Bilinear);
  s._rawDepthTexture = CreatePlaceholder(TextureFormat::RGB565, FilterMode::Point);
  s._confidenceTexture = CreatePlaceholder(TextureFormat::R8, FilterMode::Point);

  // Targets may register before the hub starts, so their materials are set up here.
  for (DepthTarget* target : DepthTargets()) {
    Material* material = target->DepthTargetMaterial.get();
    if (!material) continue;
    SetDepthTexture(*target);
    UpdateScreenOrientationOnMaterial(*material);
    SetAlphaForBlendedOcclusionProperties(*material);
  }
}

void DepthSource::Update() {
  DepthService& s = S();
  // Has to come before the pose, which multiplies the camera matrix by this rotation. Run
  // afterwards, a turned screen would give a wrong pose for one frame. As the right-hand factor,
  // the rotation acts on a vertex first, in camera space.
  UpdateScreenOrientation();
  // Without a main camera the previous pose stays.
  if (Camera* mainCamera = Camera::Main())
    s._localToWorldTransform = mainCamera->GetTransform().LocalToWorldMatrix() * s._screenRotation;

  bool anyDepth = false;
  bool anyRawDepth = false;
  for (DepthTarget* target : DepthTargets()) {
    (target->UseRawDepth ? anyRawDepth : anyDepth) = true;
    // The target is counted before this check, so one without a material still keeps its kind of
    // depth refreshed.
    Material* material = target->DepthTargetMaterial.get();
    if (!material) continue;
    // Binding before the refresh is enough while the source refills the same texture object. If it
    // replaces the object, the pointer comparison in SetDepthTexture rebinds it at the next step.
    SetDepthTexture(*target);
    UpdateScreenOrientationOnMaterial(*material);
    SetAlphaForBlendedOcclusionProperties(*material);
  }

  // Plain assignment, so flags set by lazy reads since the last step are dropped. With no targets
  // and only AlwaysUpdateDepth on, depth and confidence are refreshed and raw depth is not.
  s._updateDepth = anyDepth || s._alwaysUpdateDepth;
  s._updateRawDepth = anyRawDepth || s._alwaysUpdateRawDepth;
  s._updateConfidence = s._updateDepth || s._updateRawDepth || s._alwaysUpdateConfidence;

  if (!s._depthDataSource) {
    s._newRawDepthAvailable = false;
    return;
  }
  // Called once per step, even when raw depth is not wanted, because each call marks the timestamp
  // as seen and NewRawDepthAvailable reports the stored result.
  s._newRawDepthAvailable = s._depthDataSource->NewRawDepthAvailable();
  // An unchanged raw image is not loaded again unless ReprojectIntermediateRawDepth asks for it.
  // The flag stays set in that case, so readers get the previous contents.
  if (s._updateRawDepth && (ReprojectIntermediateRawDepth || s._newRawDepthAvailable))
    s._depthDataSource->UpdateRawDepthTexture(s._rawDepthTexture);
  if (s._updateConfidence) s._depthDataSource->UpdateConfidenceTexture(s._confidenceTexture);
  if (s._updateDepth) s._depthDataSource->UpdateDepthTexture(s._depthTexture);
}

// ---- Materials ----

void DepthSource::SetDepthTexture(DepthTarget& target) {
  // Goes through the lazy getters, so binding a target can itself acquire an image.
  const std::shared_ptr<Texture2D>& texture =
      target.UseRawDepth ? RawDepthTexture() : DepthTexture();
  Material* material = target.DepthTargetMaterial.get();
  if (!material || !texture) return;
  if (target.SetAsMainTexture) {
    // Compares objects first, so the per-frame call leaves a material alone when the texture is
    // already bound.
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
  // Each vector packs two corners, left in xy and right in zw. For an unrotated, uncropped image
  // they are (0, 0, 1, 0) here and (0, 1, 1, 1) for the bottom.
  material.SetVector(_topLeftRightPropertyName,
                     Vec4(uvs->TopLeft.x, uvs->TopLeft.y, uvs->TopRight.x, uvs->TopRight.y));
  material.SetVector(_bottomLeftRightPropertyName, Vec4(uvs->BottomLeft.x, uvs->BottomLeft.y,
                                                        uvs->BottomRight.x, uvs->BottomRight.y));
}

// Update writes this every frame, so a different value set on a target's material lasts only until
// the next step.
void DepthSource::SetAlphaForBlendedOcclusionProperties(Material& material) {
  material.SetFloat(_occlusionBlendingScale, kOcclusionBlendingScale);
}

void DepthSource::UpdateScreenOrientation() {
  Engine* engine = Engine::Current();
  if (!engine) return;
  // Any other orientation keeps the previous rotation.
  const ScreenOrientation orientation = engine->GetInput().Orientation();
  if (auto rotation = ScreenRotationMatrix(orientation)) {
    DepthService& s = S();
    // Rotation and orientation change together, so DepthFrame reports the orientation its matrix
    // was really made for.
    s._screenRotation = *rotation;
    s._screenOrientation = orientation;
  }
}

KELVARON_REGISTER_CLASS(DepthSource, [](auto& c) {
  // Update reads this field each frame to decide whether raw depth is refreshed without a new
  // timestamp.
  c.Field("ReprojectIntermediateRawDepth", &DepthSource::ReprojectIntermediateRawDepth);
});

}  // namespace kelvaron
