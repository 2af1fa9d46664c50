/*
 * Builds system alerts on the calling thread and hands each one to a task on the main queue. The
 * call returns before the alert appears. The shorter showErrorMsg overloads forward to the full
 * one with no delegate and tag 0.
 */
#include "views/UserAlerts.h"

#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"

namespace {

void showOnMain(std::shared_ptr<ui::AlertView> alert) {
  // The task owns the alert, so it stays alive until shown even though the caller drops it.
  platform::dispatch::main().async([alert = std::move(alert)] { alert->show(); });
}

}  // namespace

// The constructor is private and Process is its friend, so this shared instance is the only one.
UserAlerts& UserAlerts::instance() { return platform::Process::current().singleton<UserAlerts>(); }

void UserAlerts::showErrorMsg(const std::string& title, const std::string& message,
                              const std::shared_ptr<ui::AlertViewDelegate>& delegate, long tag) {
  // "确定" is the cancel button, and there are no others, so it is index 0.
  auto alert = std::make_shared<ui::AlertView>(title, message, delegate, "确定", std::vector<std::string>{});
  alert->setTag(tag);
  showOnMain(std::move(alert));
}

void UserAlerts::showErrorMsg(const std::string& title, const std::string& message,
                              const std::shared_ptr<ui::AlertViewDelegate>& delegate) {
  showErrorMsg(title, message, delegate, 0);
}

void UserAlerts::showErrorMsg(const std::string& title, const std::string& message) {
  showErrorMsg(title, message, nullptr, 0);
}

void UserAlerts::showErrorMsg(const std::string& title) { showErrorMsg(title, std::string(), nullptr, 0); }

void UserAlerts::showErrorMessage(const std::string& title, const std::string& message,
                                  const std::shared_ptr<ui::AlertViewDelegate>& delegate, long tag) {
  // "取消" is the cancel button (index 0) and "确定" follows it (index 1).
  auto alert = std::make_shared<ui::AlertView>(title, message, delegate, "取消", std::vector<std::string>{"确定"});
  alert->setTag(tag);
  showOnMain(std::move(alert));
}
