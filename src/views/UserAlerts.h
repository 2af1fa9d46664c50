// System alerts with a title, a message and either "确定" alone or "取消" and "确定", shown on the main thread
// whatever thread asks: the alert is made on the calling thread and shown by a task posted to the main loop,
// without waiting. One instance per Process. Any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/AlertView.h"

namespace platform {
class Process;
}

class UserAlerts {
 public:
  static UserAlerts& instance();

  // "确定" alone (index 0). The delegate, when given, hears the click with the tag; it is not kept alive.
  void showErrorMsg(const std::string& title, const std::string& message,
                    const std::shared_ptr<ui::AlertViewDelegate>& delegate, long tag);
  void showErrorMsg(const std::string& title, const std::string& message,
                    const std::shared_ptr<ui::AlertViewDelegate>& delegate);
  void showErrorMsg(const std::string& title, const std::string& message);
  void showErrorMsg(const std::string& title);
  // "取消" (index 0) and "确定" (index 1).
  void showErrorMessage(const std::string& title, const std::string& message,
                        const std::shared_ptr<ui::AlertViewDelegate>& delegate, long tag);

 private:
  friend class platform::Process;
  UserAlerts() = default;
};
