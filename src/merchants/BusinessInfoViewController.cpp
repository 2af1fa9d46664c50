/*
 * Gives the shared merchant web page this page's title and the name of its refresh notification.
 */
#include "merchants/BusinessInfoViewController.h"

BusinessInfoViewController::BusinessInfoViewController()
    : MerchantWebPage(kTitle, kBusinessShouldRefreshNotification) {}

void BusinessInfoViewController::shouldNativeOption(const platform::Json& option) {
  DBWebViewController::shouldNativeOption(option);
}
