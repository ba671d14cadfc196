/*
 * Keeps one spinner across scene loads and fades its canvas group in and out. Show activates the
 * object and starts the fade; SetLoadingOperation hands over the load, which Update polls until it
 * is done and then calls Hide. The object stays active during the fade to 0 and is deactivated at
 * its end.
 */
#include "ui/loading_spinner.hpp"

#include "core/math_ops.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "engine/ui/canvas_group.hpp"
#include "platform/app_services.hpp"

namespace kelvaron {

Ref<LoadingSpinner> LoadingSpinner::Instance;

void LoadingSpinner::OnCreate() {
  // A later spinner removes its own object and returns before it touches the shared instance or
  // the native indicator.
  if (Instance) {
    GetEngine().Destroy(&GetObject());
    return;
  }
  Instance = this;
  GetEngine().DontDestroyOnLoad(&GetObject());
  _canvasGroup = GetComponent<CanvasGroup>();
  // The native indicator runs while loading but draws nothing; the spinner is drawn by the UI.
  if (auto* app = GetEngine().Service<IAppServices>())
    app->SetActivityIndicatorStyle(ActivityIndicatorStyle::DontShow);
  // A spinner that starts active fades out and is then deactivated, which Show needs, since it
  // returns early on an active object.
  Hide();
}

void LoadingSpinner::Show() {
  if (GetObject().ActiveSelf()) return;
  if (auto* app = GetEngine().Service<IAppServices>()) app->StartActivityIndicator();
  GetObject().SetActive(true);
  float alpha = _canvasGroup ? _canvasGroup->Alpha : 0.0f;
  StartSequence(Fade(alpha, 1.0f, kFadeDurationS));
}

void LoadingSpinner::Hide() {
  if (!GetObject().ActiveSelf()) return;
  float alpha = _canvasGroup ? _canvasGroup->Alpha : 1.0f;
  StartSequence(Fade(alpha, 0.0f, kFadeDurationS));
  // Update calls Hide with this lock already held; the mutex is recursive, so the same thread can
  // take it again. A plain mutex would not allow that.
  std::lock_guard lock(_currentLoadingOperationLock);
  _currentLoadingOperation = nullptr;
  _isLoading = false;
}

void LoadingSpinner::SetLoadingOperation(std::shared_ptr<AsyncOperation> loadingOperation) {
  std::lock_guard lock(_currentLoadingOperationLock);
  _currentLoadingOperation = std::move(loadingOperation);
  _isLoading = true;
}

void LoadingSpinner::Update() {
  // Hide clears this flag, so a finished load is handled once and not again during the fade-out.
  if (!_isLoading) return;
  std::lock_guard lock(_currentLoadingOperationLock);
  if (_currentLoadingOperation && _currentLoadingOperation->IsDone()) {
    Hide();
    if (auto* app = GetEngine().Service<IAppServices>()) app->StopActivityIndicator();
  }
}

Sequence LoadingSpinner::Fade(float start, float end, float duration) {
  const double startTime = GetEngine().GetTime().TimeSinceStart();
  while (true) {
    // Progress follows elapsed time, not a count of steps: 0.2 s into a 0.5 s fade p is 0.4. The
    // last pass can go beyond 1, so the exact end value is set after it.
    float p = static_cast<float>((GetEngine().GetTime().TimeSinceStart() - startTime) / duration);
    if (CanvasGroup* group = _canvasGroup.Get()) group->Alpha = math::Lerp(start, end, p);
    if (p < 1) {
      co_await PhysicsStep{};
      continue;
    }
    if (CanvasGroup* group = _canvasGroup.Get()) group->Alpha = end;
    if (end == 0) GetObject().SetActive(false);
    co_return;
  }
}

KELVARON_REGISTER_CLASS(LoadingSpinner, [](auto& c) {
  c.Method("Show", &LoadingSpinner::Show);
  c.Method("Hide", &LoadingSpinner::Hide);
})

}  // namespace kelvaron
