// Where the service stood before it moved. What the phone stored while the service was served at another origin
// (a pushed notice's page, the avatars, photos and voices of chat messages, the pages of the web container) names
// that origin, and is the service's address all the same: the setting "SERVICE_FORMER_ORIGINS" lists such origins
// ("scheme://host:port", separated by commas or blanks; empty by default), and an address at one of them is taken
// as the same address at the service's origin now, the origin of "APP_SERVER_BASE_URL". `velmo` fills the setting
// with the origins its development server was served at in earlier runs on the same home, so a run on another
// port loses nothing the phone kept. Every request is sent, and every page judged, at the address this makes of
// it, so a former origin is never reached: another program may listen there now. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform::net {

inline constexpr std::string_view kFormerOriginsSetting = "SERVICE_FORMER_ORIGINS";

// The address as it reaches the service now, by the current Process's settings: an http or https address whose
// scheme, host and port (read as the HTTP layer reads them) are those of an entry of the setting, with its
// authority replaced by the origin of "APP_SERVER_BASE_URL"; any other address unchanged. An entry names all three
// ("http://127.0.0.1:47821"); one of any other form moves nothing.
std::string currentAddressOf(std::string_view address);

}  // namespace platform::net
