#pragma once
// The base scene's notices: one second after start it opens DepthWarningPanel when the AR runtime
// says the device cannot compute depth, and its public operations (bound to buttons) open and
// close the information panel and the depth warning, and open links in the system browser. Unset
// panels and a missing AR session or app services are skipped.
#include <string>

#include "core/sequence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class SceneObject;

class NoticeHelper : public Component {
 public:
  Ref<SceneObject> NoticePanel;
  Ref<SceneObject> DepthWarningPanel;

  void Start() override;

  void OpenNoticePanel();
  void CloseNoticePanel();
  void ToggleNoticePanel();
  void OpenDepthWarningPanel();
  void CloseDepthWarningPanel();
  void OpenURL(std::string url);

 private:
  Sequence CheckDepthCoroutine();
};

}  // namespace kelvaron
