#pragma once

#include <functional>
#include <memory>
#include <vector>

class GetOrderModel;
namespace ui {
class ProgressHUD;
class ViewController;
}  // namespace ui

// What the common views ask of the application: its app-wide HUD, the styling of the sharing service's own
// screens, and the seller categories kept between subscription pop-ups. The application delegate lives in the
// shell, above the views; the shell installs a finder for it at set-up, so the views reach it without naming
// it. Main thread.
class AppServices {
 public:
  using Finder = std::function<std::shared_ptr<AppServices>()>;

  virtual ~AppServices() = default;

  // The app-wide HUD; null while the app has no window for it.
  virtual std::shared_ptr<ui::ProgressHUD> spinner() = 0;
  // Before a sharing screen of that share platform is shown.
  virtual void styleShareScreen(ui::ViewController& screen, int sharePlatform) = 0;
  // The seller-subscription pop-up's categories with their chosen marks; null until a pop-up loaded them.
  virtual std::shared_ptr<std::vector<GetOrderModel>> orderListArray() const = 0;
  virtual void setOrderListArray(std::shared_ptr<std::vector<GetOrderModel>> list) = 0;

  // The application's services; null before a finder is installed or while it finds none (the views then
  // make do on their own).
  static std::shared_ptr<AppServices> current();
  // Replaces the finder of this Process.
  static void install(Finder finder);
};
