// What the merchant page and the coupon page add to the web container: a fixed title, a reload with the login
// token of the moment whenever the login state changes, and a notice each time the page is about to disappear
// (closed, or covered by a screen it opened), so that the screen under it reloads what the page may have
// changed. Made with std::make_shared; the opener sets the base address before the push. Main thread.
#pragma once

#include <string>

#include "platform/runtime/NotificationCenter.h"
#include "views/DBWebViewController.h"

class MerchantWebPage : public DBWebViewController {
 public:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  // Builds the address again from the base address, with the token of now, and loads it.
  void loginStatusChanged();

 protected:
  MerchantWebPage(std::string title, std::string disappearNotification);

 private:
  std::string pageTitle_;
  std::string disappearNotification_;
  platform::ObserverToken loginObserver_;
};
