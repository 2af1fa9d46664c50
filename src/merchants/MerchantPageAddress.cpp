/*
 * Builds the merchant web site's page addresses as text. The base address is read from the
 * settings on each call and joined with a fixed path, and each id, coordinate and city is escaped
 * before it is appended. couponPageHere only gathers the current place and hands off to
 * couponPage.
 */
#include "merchants/MerchantPageAddress.h"

#include "core/session/BaiduLocationManager.h"
#include "core/session/LocationModel.h"
#include "platform/net/UrlEscape.h"
#include "platform/settings/Settings.h"
#include "platform/text/NumberText.h"

namespace merchant_page_address {

namespace {

// Only the unreserved characters stay: a "/", "?", "&", "#" or "=" in a value would otherwise start another
// path piece, query or field.
std::string escaped(std::string_view value) {
  return platform::net::percentEscape(value, platform::net::kUnreservedPunctuation);
}

// Read afresh for every address, so a changed setting applies to the next one built.
std::string site() { return platform::Settings::shared().value("MERCHANT_SITE_URL"); }

}  // namespace

std::string merchantPage(std::string_view businessId) { return site() + "/Store/Detail2?bid=" + escaped(businessId); }

std::string storePage(std::string_view storeId) { return site() + "/Store/Detail2/" + escaped(storeId); }

std::string couponPage(std::string_view couponId, std::string_view latitude, std::string_view longitude,
                       std::string_view city) {
  return site() + "/Vouchers/Coupon/0/" + escaped(couponId) + "?lat=" + escaped(latitude) +
         "&lng=" + escaped(longitude) + "&city=" + escaped(city);
}

std::string couponPageHere(std::string_view couponId) {
  const auto& place = BaiduLocationManager::instance().locationModel();
  std::string latitude;
  std::string longitude;
  std::string city;
  // Without a place record, or with a coordinate missing, that field stays in the address but
  // empty. For example, a place without longitude gives "…&lng=&city=…" rather than dropping the
  // field.
  if (place) {
    if (place->latitude) latitude = platform::number_text::decimalText(*place->latitude);
    if (place->longitude) longitude = platform::number_text::decimalText(*place->longitude);
    city = place->city;
  }
  return couponPage(couponId, latitude, longitude, city);
}

}  // namespace merchant_page_address
