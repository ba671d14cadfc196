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

const std::string DepthSource::_currentDepthTexturePropertyName = "_CurrentDepthTexture";
const std::string DepthSource::_topLeftRightPropertyName = "_UvTopLeftRight";
const std::string DepthSource::_bottomLeftRightPropertyName = "_UvBottomLeftRight";
const std::string DepthSource::_occlusionBlendingScale = "_OcclusionBlendingScale";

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
    if (device->CopyTexture(source, destination)) return;
  }
  destination.LoadRawTextureData(source.RawData().data(), source.RawData().size());
}
}  // namespace

DepthService& DepthSource::S() {
  return DepthService::Current();
}

// ---- Service ----

DepthService& DepthService::Current() {
  Engine* engine = Engine::Current();
  if (!engine) {
    thread_local DepthService detached;
    return detached;
  }
  // The lookup by type runs on every depth read; remember the last engine's service (by run id,
  // since a new engine may reuse an old one's address).
  thread_local std::uint64_t cachedRun = 0;
  thread_local DepthService* cached = nullptr;
  if (!cached || engine->RunId() != cachedRun) {
    cached = &Of(*engine);
    cachedRun = engine->RunId();
  }
  return *cached;
}

DepthService& DepthService::Of(Engine& engine) {
  return engine.OwnedService<DepthService>();
}

DepthSource* DepthService::InstanceRef::Get() const {
  return component && !lifetime.expired() && !component->IsDestroyed() ? component : nullptr;
}

void DepthService::InstanceRef::Set(DepthSource* hub) {
  component = hub;
  lifetime = hub ? hub->weak_from_this() : std::weak_ptr<Object>();
}

DepthFrame DepthService::Frame() const {
  DepthFrame frame;
  frame.LocalToWorld = _localToWorldTransform;
  frame.ScreenRotation = _screenRotation;
  if (Engine* engine = Engine::Current()) frame.Orientation = engine->GetInput().Orientation();
  if (!_depthDataSource) return frame;
  const IDepthDataSource& source = *_depthDataSource;
  frame.Initialized = source.Initialized();
  frame.Intrinsics = {source.FocalLength(), source.PrincipalPoint(), source.ImageDimensions()};
  frame.Depth = &source.DepthArray();
  frame.RawDepth = &source.RawDepthArray();
  frame.Confidence = &source.ConfidenceArray();
  return frame;
}

// ---- Properties ----

DepthSource* DepthSource::Instance() {
  return S()._instance.Get();
}

IDepthDataSource* DepthSource::DepthDataSource() {
  CheckAttachedToScene();
  return S()._depthDataSource.get();
}

bool DepthSource::Initialized() {
  CheckAttachedToScene();
  return S()._depthDataSource && S()._depthDataSource->Initialized();
}

Vec2 DepthSource::FocalLength() {
  CheckAttachedToScene();
  return S()._depthDataSource ? S()._depthDataSource->FocalLength() : Vec2(0.0f);
}

Vec2 DepthSource::PrincipalPoint() {
  CheckAttachedToScene();
  return S()._depthDataSource ? S()._depthDataSource->PrincipalPoint() : Vec2(0.0f);
}

Vec2i DepthSource::ImageDimensions() {
  CheckAttachedToScene();
  return S()._depthDataSource ? S()._depthDataSource->ImageDimensions() : Vec2i(0);
}

Mat4 DepthSource::LocalToWorldMatrix() {
  return S()._localToWorldTransform;
}

Mat4 DepthSource::ScreenRotation() {
  return S()._screenRotation;
}

bool DepthSource::AlwaysUpdateDepth() {
  return S()._alwaysUpdateDepth;
}

void DepthSource::SetAlwaysUpdateDepth(bool value) {
  S()._alwaysUpdateDepth = value;
}

bool DepthSource::AlwaysUpdateRawDepth() {
  return S()._alwaysUpdateRawDepth;
}

void DepthSource::SetAlwaysUpdateRawDepth(bool value) {
  S()._alwaysUpdateRawDepth = value;
}

bool DepthSource::AlwaysUpdateConfidence() {
  return S()._alwaysUpdateConfidence;
}

void DepthSource::SetAlwaysUpdateConfidence(bool value) {
  S()._alwaysUpdateConfidence = value;
}

DepthFrame DepthSource::CurrentFrame() {
  CheckAttachedToScene();
  return S().Frame();
}

int DepthSource::DepthWidth() {
  return S()._depthDataSource ? S()._depthDataSource->ImageDimensions().x : 0;
}

int DepthSource::DepthHeight() {
  return S()._depthDataSource ? S()._depthDataSource->ImageDimensions().y : 0;
}

bool DepthSource::NewRawDepthAvailable() {
  CheckAttachedToScene();
  return S()._newRawDepthAvailable;
}

const std::shared_ptr<Texture2D>& DepthSource::DepthTexture() {
  CheckAttachedToScene();
  if (!S()._updateDepth && S()._depthDataSource) {
    S()._depthDataSource->UpdateDepthTexture(S()._depthTexture);
    S()._updateDepth = true;
  }
  return S()._depthTexture;
}

const std::shared_ptr<Texture2D>& DepthSource::RawDepthTexture() {
  CheckAttachedToScene();
  if (!S()._updateRawDepth && S()._depthDataSource) {
    S()._depthDataSource->UpdateRawDepthTexture(S()._rawDepthTexture);
    S()._updateRawDepth = true;
  }
  return S()._rawDepthTexture;
}

const std::shared_ptr<Texture2D>& DepthSource::ConfidenceTexture() {
  CheckAttachedToScene();
  // A refresh of depth or raw depth in this frame means confidence was (or will be) refreshed too.
  if (!S()._updateDepth && !S()._updateRawDepth && !S()._updateConfidence && S()._depthDataSource) {
    S()._depthDataSource->UpdateConfidenceTexture(S()._confidenceTexture);
    S()._updateConfidence = true;
  }
  return S()._confidenceTexture;
}

const std::vector<std::int16_t>& DepthSource::DepthArray() {
  CheckAttachedToScene();
  if (!S()._depthDataSource) return kNoDepth;
  if (!S()._updateDepth) S()._depthDataSource->UpdateDepthArray();
  return S()._depthDataSource->DepthArray();
}

const std::vector<std::int16_t>& DepthSource::RawDepthArray() {
  CheckAttachedToScene();
  if (!S()._depthDataSource) return kNoDepth;
  if (!S()._updateRawDepth) S()._depthDataSource->UpdateRawDepthArray();
  return S()._depthDataSource->RawDepthArray();
}

const std::vector<std::uint8_t>& DepthSource::ConfidenceArray() {
  CheckAttachedToScene();
  if (!S()._depthDataSource) return kNoConfidence;
  if (!S()._updateDepth && !S()._updateRawDepth) S()._depthDataSource->UpdateConfidenceArray();
  return S()._depthDataSource->ConfidenceArray();
}

// ---- Snapshots ----

std::shared_ptr<Texture2D> DepthSource::TextureSnapshot(const std::shared_ptr<Texture2D>& source,
                                                        std::shared_ptr<Texture2D> snapshot) {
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
  return DepthArray();
}

std::vector<std::int16_t>& DepthSource::GetDepthArraySnapshot(std::vector<std::int16_t>& snapshot) {
  const auto& depth = DepthArray();
  snapshot.resize(depth.size());
  std::copy(depth.begin(), depth.end(), snapshot.begin());
  return snapshot;
}

namespace {
// Copies as many leading elements as the snapshot holds; a snapshot longer than the source keeps
// its tail instead of reading past the source.
template <typename T>
std::vector<T>& CopyLeading(const std::vector<T>& source, std::vector<T>& snapshot) {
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
  CheckAttachedToScene();
  if (!target) return;
  for (const auto& t : S()._depthTargets)
    if (t.Get() == target) return;
  S()._depthTargets.emplace_back(target);
  if (target->DepthTargetMaterial) SetDepthTexture(*target);
}

void DepthSource::RemoveDepthTarget(DepthTarget* target) {
  CheckAttachedToScene();
  // Entries of destroyed targets go too.
  std::erase_if(S()._depthTargets,
                [target](const Ref<DepthTarget>& t) { return !t || t.Get() == target; });
}

std::vector<DepthTarget*> DepthSource::DepthTargets() {
  std::vector<DepthTarget*> out;
  for (const auto& t : S()._depthTargets)
    if (DepthTarget* target = t.Get()) out.push_back(target);
  return out;
}

float DepthSource::GetRegionConfidence(const RectI& region) {
  return S()._depthDataSource ? S()._depthDataSource->GetRegionConfidence(region) : -1.0f;
}

// ---- Class state ----

void DepthSource::ResetClassState() {
  S() = DepthService();
}

void DepthSource::CheckAttachedToScene() {
  if (S()._instance.Get()) return;
  Camera* mainCamera = Camera::Main();
  if (!mainCamera) return;
  // Its Start runs before its first frame, as for any component.
  S()._instance.Set(mainCamera->GetObject().AddComponent<DepthSource>());
}

// ---- Hooks ----

void DepthSource::Start() {
  std::string error;
  auto config = GetEngine().GetAssets().LoadResource<DepthDataSourceConfig>(
      DepthDataSourceConfig::kResourceName, &error);
  if (config && config->DepthDataSource)
    S()._depthDataSource = config->DepthDataSource;
  else if (!config)
    Log::Error("DepthSource: no depth data source configured: " + error);
  // (A config naming no usable class has logged why when it was loaded.)

  S()._instance.Set(this);
  S()._alwaysUpdateDepth = true;

  S()._depthTexture = CreatePlaceholder(TextureFormat::RGB565, FilterMode::Bilinear);
  S()._rawDepthTexture = CreatePlaceholder(TextureFormat::RGB565, FilterMode::Point);
  S()._confidenceTexture = CreatePlaceholder(TextureFormat::R8, FilterMode::Point);

  for (DepthTarget* target : DepthTargets()) {
    Material* material = target->DepthTargetMaterial.get();
    if (!material) continue;
    SetDepthTexture(*target);
    UpdateScreenOrientationOnMaterial(*material);
    SetAlphaForBlendedOcclusionProperties(*material);
  }
}

void DepthSource::Update() {
  UpdateScreenOrientation();
  // Without a main camera the previous pose stays.
  if (Camera* mainCamera = Camera::Main())
    S()._localToWorldTransform = mainCamera->GetTransform().LocalToWorldMatrix() * S()._screenRotation;

  bool anyDepth = false;
  bool anyRawDepth = false;
  for (DepthTarget* target : DepthTargets()) {
    (target->UseRawDepth ? anyRawDepth : anyDepth) = true;
    Material* material = target->DepthTargetMaterial.get();
    if (!material) continue;
    SetDepthTexture(*target);
    UpdateScreenOrientationOnMaterial(*material);
    SetAlphaForBlendedOcclusionProperties(*material);
  }

  S()._updateDepth = anyDepth || S()._alwaysUpdateDepth;
  S()._updateRawDepth = anyRawDepth || S()._alwaysUpdateRawDepth;
  S()._updateConfidence = S()._updateDepth || S()._updateRawDepth || S()._alwaysUpdateConfidence;

  if (!S()._depthDataSource) {
    S()._newRawDepthAvailable = false;
    return;
  }
  S()._newRawDepthAvailable = S()._depthDataSource->NewRawDepthAvailable();
  if (S()._updateRawDepth && (ReprojectIntermediateRawDepth || S()._newRawDepthAvailable))
    S()._depthDataSource->UpdateRawDepthTexture(S()._rawDepthTexture);
  if (S()._updateConfidence) S()._depthDataSource->UpdateConfidenceTexture(S()._confidenceTexture);
  if (S()._updateDepth) S()._depthDataSource->UpdateDepthTexture(S()._depthTexture);
}

// ---- Materials ----

void DepthSource::SetDepthTexture(DepthTarget& target) {
  const std::shared_ptr<Texture2D>& texture =
      target.UseRawDepth ? RawDepthTexture() : DepthTexture();
  Material* material = target.DepthTargetMaterial.get();
  if (!material || !texture) return;
  if (target.SetAsMainTexture) {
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
  material.SetVector(_topLeftRightPropertyName,
                     Vec4(uvs->TopLeft.x, uvs->TopLeft.y, uvs->TopRight.x, uvs->TopRight.y));
  material.SetVector(_bottomLeftRightPropertyName, Vec4(uvs->BottomLeft.x, uvs->BottomLeft.y,
                                                        uvs->BottomRight.x, uvs->BottomRight.y));
}

void DepthSource::SetAlphaForBlendedOcclusionProperties(Material& material) {
  material.SetFloat(_occlusionBlendingScale, kOcclusionBlendingScale);
}

void DepthSource::UpdateScreenOrientation() {
  Engine* engine = Engine::Current();
  if (!engine) return;
  // Any other orientation keeps the previous rotation.
  if (auto rotation = ScreenRotationMatrix(engine->GetInput().Orientation()))
    S()._screenRotation = *rotation;
}

KELVARON_REGISTER_CLASS(DepthSource, [](auto& c) {
  c.Field("ReprojectIntermediateRawDepth", &DepthSource::ReprojectIntermediateRawDepth);
});

}  // namespace kelvaron
