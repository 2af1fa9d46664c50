// Page addresses as web pages, pushes and server replies hand them to the in-app web container.
#include <cstdint>

#include "FuzzProcess.h"
#include "platform/net/AddressQuery.h"
#include "views/WebPageAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto& app = velmo_fuzz::process();
  (void)app;
  const std::string_view address = velmo_fuzz::text(data, size);
  (void)web_page_address::percentUnescaped(address);
  (void)web_page_address::schemeOf(address);
  (void)web_page_address::hostOf(address);
  (void)web_page_address::isServicePage(address);
  (void)web_page_address::telephoneNumber(address);
  (void)platform::net::redactedAddress(address);
  const std::string withFields = web_page_address::withQueryFields(address, {{"t", "tok en"}, {"uid", "7"}});
  (void)platform::net::redactedAddress(withFields);
  return 0;
}
