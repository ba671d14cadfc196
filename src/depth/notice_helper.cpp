/*
 * Switches two scene panels on and off and passes links to the platform. Start launches one
 * coroutine that waits, asks the AR session about depth support and may open the warning panel;
 * the other operations act at once when called. Panel references are resolved at each use, and no
 * open or closed state is kept here.
 */
#include "depth/notice_helper.hpp"

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/reflection.hpp"
#include "platform/app_services.hpp"
#include "platform/ar/ar_session.hpp"

namespace kelvaron {

void NoticeHelper::Start() {
  StartSequence(CheckDepthCoroutine(), "CheckDepthCoroutine");
}

Sequence NoticeHelper::CheckDepthCoroutine() {
  // The session is looked up after the wait, so one that is registered during the first second is
  // still found.
  co_await Seconds{1.0f};
  IArSession* session = GetEngine().Service<IArSession>();
  // A missing session does not count as missing depth support, so it raises no warning.
  if (session && !session->IsDepthModeSupported(DepthMode::Automatic)) {
    Log::Info("Depth is not supported on this device");
    OpenDepthWarningPanel();
  }
}

void NoticeHelper::OpenNoticePanel() {
  if (SceneObject* panel = NoticePanel.Get()) panel->SetActive(true);
}

void NoticeHelper::CloseNoticePanel() {
  if (SceneObject* panel = NoticePanel.Get()) panel->SetActive(false);
}

void NoticeHelper::ToggleNoticePanel() {
  if (SceneObject* panel = NoticePanel.Get()) panel->SetActive(!panel->ActiveSelf());
}

void NoticeHelper::OpenDepthWarningPanel() {
  if (SceneObject* panel = DepthWarningPanel.Get()) panel->SetActive(true);
}

void NoticeHelper::CloseDepthWarningPanel() {
  if (SceneObject* panel = DepthWarningPanel.Get()) panel->SetActive(false);
}

void NoticeHelper::OpenURL(std::string url) {
  if (auto* services = GetEngine().Service<IAppServices>()) services->OpenUrl(url);
  // The notice panel closes even when there are no app services and no link was opened.
  CloseNoticePanel();
}

KELVARON_REGISTER_CLASS(NoticeHelper, [](auto& c) {
  c.Field("NoticePanel", &NoticeHelper::NoticePanel);
  c.Field("DepthWarningPanel", &NoticeHelper::DepthWarningPanel);
  c.Method("OpenNoticePanel", &NoticeHelper::OpenNoticePanel);
  c.Method("CloseNoticePanel", &NoticeHelper::CloseNoticePanel);
  c.Method("ToggleNoticePanel", &NoticeHelper::ToggleNoticePanel);
  c.Method("OpenDepthWarningPanel", &NoticeHelper::OpenDepthWarningPanel);
  c.Method("CloseDepthWarningPanel", &NoticeHelper::CloseDepthWarningPanel);
  c.Method("OpenURL", &NoticeHelper::OpenURL);
})

}  // namespace kelvaron
