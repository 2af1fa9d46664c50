/*
 * The constructor stores the title and the notice name. viewDidLoad applies the title and starts
 * observing the account status notification, whose handler rebuilds and reloads the page.
 * viewWillDisappear posts the stored notice after the base class has run.
 */
#include "merchants/MerchantWebPage.h"

#include <memory>

#include "Utils/NotificationNames.h"

MerchantWebPage::MerchantWebPage(std::string title, std::string disappearNotification)
    : pageTitle_(std::move(title)), disappearNotification_(std::move(disappearNotification)) {}

void MerchantWebPage::viewDidLoad() {
  DBWebViewController::viewDidLoad();
  setTitle(pageTitle_);
  // The observer holds only a weak pointer, so it never keeps a closed page alive.
  // shared_from_this needs the page to be owned by a shared_ptr already.
  std::weak_ptr<MerchantWebPage> weak = std::static_pointer_cast<MerchantWebPage>(shared_from_this());
  loginObserver_ = platform::NotificationCenter::defaultCenter().addObserver(kAccountStatusChangedNotification,
                                                                             [weak](const platform::Notification&) {
                                                                               if (auto self = weak.lock())
                                                                                 self->loginStatusChanged();
                                                                             });
}

void MerchantWebPage::viewWillDisappear(bool animated) {
  DBWebViewController::viewWillDisappear(animated);
  platform::NotificationCenter::defaultCenter().post(disappearNotification_);
}

void MerchantWebPage::loginStatusChanged() {
  setBaseUrlString(baseUrlString());
  reload();
}
