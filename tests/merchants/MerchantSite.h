// The merchant screens against a fake server, as their tests set them up: the merchant library, the app server
// and the merchant site (whose pages the web screens trust) on `backend`, and the phone on WiFi.
#pragma once

#include "core/network/NetworkStatus.h"
#include "merchants/MerchantLibrary.h"
#include "platform/settings/Settings.h"
#include "support/FakeBackend.h"

namespace velmo_test {

inline void serveMerchantsFrom(const FakeBackend& backend) {
  setUpMerchantLibrary();
  auto& settings = platform::Settings::shared();
  settings.override("APP_SERVER_BASE_URL", backend.baseUrl());
  settings.override("MERCHANT_SITE_URL", backend.baseUrl());
  settings.override("WEB_TRUSTED_HOSTS", backend.baseUrl());
  NetworkStatus::set(NetworkStatus::kWiFi);
}

}  // namespace velmo_test
