// The addresses of the merchant web site's pages that the merchant screens open: a merchant's page by its id or
// by its store id, and a coupon's page with the place it is looked at from. Every value that goes into a path
// piece or a query field is percent-escaped, so an id, a city or a coordinate never changes which page or which
// field the address names. The site's base address is the setting "MERCHANT_SITE_URL". Main thread (the
// coupon page reads the location singleton).
#pragma once

#include <string>
#include <string_view>

namespace merchant_page_address {

// The site's base address, "/Store/Detail2?bid=" and the merchant id.
std::string merchantPage(std::string_view businessId);
// The site's base address, "/Store/Detail2/" and the store id.
std::string storePage(std::string_view storeId);
// The site's base address, "/Vouchers/Coupon/0/", the coupon id and "?lat=…&lng=…&city=…".
std::string couponPage(std::string_view couponId, std::string_view latitude, std::string_view longitude,
                       std::string_view city);
// The same with the latitude, longitude and city of the location singleton's current place record, the
// coordinates in their shortest decimal form.
std::string couponPageHere(std::string_view couponId);

}  // namespace merchant_page_address
