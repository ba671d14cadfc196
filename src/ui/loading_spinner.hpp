#pragma once
// The loading spinner that covers scene switches: it fades in when shown, watches a scene load
// and fades out in the first frame in which the load is done. One per app; it lives across loads.
#include <memory>
#include <mutex>

#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class AsyncOperation;
class CanvasGroup;

class LoadingSpinner : public Component {
 public:
  static constexpr float kFadeDurationS = 0.5f;
  // The one spinner; the first one created wins.
  static Ref<LoadingSpinner> Instance;

  void OnCreate() override;
  void Update() override;

  void Show();
  void Hide();
  void SetLoadingOperation(std::shared_ptr<AsyncOperation> loadingOperation);

  bool IsLoading() const { return _isLoading; }
  const std::shared_ptr<AsyncOperation>& CurrentLoadingOperation() const {
    return _currentLoadingOperation;
  }

 private:
  Sequence Fade(float start, float end, float duration);

  std::recursive_mutex _currentLoadingOperationLock;
  std::shared_ptr<AsyncOperation> _currentLoadingOperation;
  bool _isLoading = false;
  Ref<CanvasGroup> _canvasGroup;
};

}  // namespace kelvaron
