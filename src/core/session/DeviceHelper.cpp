/*
 * Answers questions about the device and its network through the platform's device, bundle and
 * system-value queries. Most answers are display text, with a fixed fallback instead of an error.
 * Model names come from linear lookups in fixed tables keyed by the hardware identifier. Version
 * checks compare system-version texts run by run of digits. The joined Wi-Fi network is the first
 * supported interface that reports one. Nothing in this file keeps state between calls.
 */
#include "core/session/DeviceHelper.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "core/session/DeviceUDID.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/Device.h"
#include "platform/intl/Utf.h"

namespace {

using NameTable = std::vector<std::pair<std::string_view, std::string_view>>;

// Exact hardware identifiers mapped to display names for modelName; the first identifier that
// matches wins.
const NameTable kModelNames = {
    {"iPhone1,1", "iPhone 1G"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4 (GSM)"},
    {"iPhone3,2", "iPhone 4 (GSM Rev A)"},
    {"iPhone3,3", "iPhone 4 (CDMA)"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5 (GSM)"},
    {"iPhone5,2", "iPhone 5 (Global)"},
    {"iPhone5,3", "iPhone 5c"},
    {"iPhone5,4", "iPhone 5c"},
    {"iPhone6,1", "iPhone 5s"},
    {"iPhone6,2", "iPhone 5s"},
    {"iPhone7,2", "iPhone 6"},
    {"iPhone7,1", "iPhone 6 Plus"},
    {"iPad1,1", "iPad 1G"},
    {"iPad2,1", "iPad 2 (WiFi)"},
    {"iPad2,2", "iPad 2 (GSM)"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2 (Rev A)"},
    {"iPad3,1", "iPad 3 (WiFi)"},
    {"iPad3,2", "iPad 3 (GSM)"},
    {"iPad3,3", "iPad 3 (Gloabl)"},
    {"iPad3,4", "iPad 4 (WiFi)"},
    {"iPad2,5", "iPad mini 1G (WiFi)"},
    {"iPad2,6", "iPad mini 1G (GSM)"},
    {"iPad2,7", "iPad mini 1G (Global)"},
    {"iPod1,1", "iPod touch 1G"},
    {"iPod2,1", "iPod touch 2G"},
    {"iPod3,1", "iPod touch 3G"},
    {"iPod4,1", "iPod touch 4G"},
    {"iPod5,1", "iPod touch 5G"},
};

// After the exact names fail, the family decides; they are tried in this order.
const NameTable kUnknownInFamily = {
    {"iPhone", "Unknown iPhone"},
    {"iPad", "Unknown iPad"},
    {"iPod", "Unknown iPod"},
};

// A separate table used by getDeviceVersion; an identifier that is not listed there is returned as
// it stands.
const NameTable kOlderNames = {
    {"iPhone1,1", "iPhone 1G"},
    {"iPhone1,2", "iPhone 3G (China, no WiFi possibly)"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4 (AT+T)"},
    {"iPhone3,2", "iPhone 4 (Other carrier)"},
    {"iPhone3,3", "iPhone 4 (Other carrier)"},
    {"iPod1,1", "iPod Touch 1G"},
    {"iPod2,1", "iPod Touch 2G"},
    {"iPod2,2", "iPod Touch 2.5G"},
    {"iPod3,1", "iPod Touch 3G"},
    {"iPod4,1", "iPod Touch 4G"},
    {"iPad1,1", "iPad 1G WiFi"},
    {"iPad1,2", "iPad 1G 3G"},
    {"AppleTV2,1", "Apple TV 2G"},
    {"i386", "iPhone Simulator"},
};

std::optional<std::string_view> lookUp(const NameTable& table, std::string_view key) {
  for (const auto& [identifier, name] : table) {
    if (identifier == key) return name;
  }
  return std::nullopt;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A version text read as a number the way the system's text does it: leading blanks, then the longest number
// at the start; 0 when there is none. The system reads it in single precision.
float floatValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // The sign is taken here because from_chars rejects a leading '+'; the number itself is parsed
  // unsigned from start.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  // Only one '.' is consumed, so "10.3.1" reads as 10.3, and " 9.3.5" reads as 9.3.
  if (i < text.size() && text[i] == '.') ++i;
  while (i < text.size() && isDigit(text[i])) ++i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t exponent = i + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    // The exponent is taken only when digits follow, so "1e" and "1e+" both read as 1.
    if (exponent < text.size() && isDigit(text[exponent])) {
      i = exponent;
      while (i < text.size() && isDigit(text[i])) ++i;
    }
  }
  double value = 0;
  const auto parsed = std::from_chars(text.data() + start, text.data() + i, value);
  if (parsed.ec == std::errc::result_out_of_range) value = HUGE_VAL;
  // Any other parse error, such as no digits at all in "abc", gives 0.
  if (parsed.ec != std::errc() && parsed.ec != std::errc::result_out_of_range) value = 0;
  // A magnitude beyond the float range becomes infinity before the sign is applied.
  const float single = std::fabs(value) > FLT_MAX ? HUGE_VALF : static_cast<float>(std::fabs(value));
  return negative ? -single : single;
}

// The order of two texts with runs of digits compared by their numeric value: negative, zero or positive.
int compareNumerically(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      while (i + 1 < endA && a[i] == '0') ++i;
      while (j + 1 < endB && b[j] == '0') ++j;
      const std::string_view runA = a.substr(i, endA - i);
      const std::string_view runB = b.substr(j, endB - j);
      // After the zeros are stripped, the longer run is the larger number: "10.3" against "7.0"
      // gives runs "10" and "7", so the result is 1.
      if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
      if (const int order = runA.compare(runB); order != 0) return order;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // When one text is a prefix of the other, the shorter one sorts first: "7.0" against "7.0.1"
  // gives 0 - 1 = -1.
  return (i < a.size()) - (j < b.size());
}

// The walk over the supported interfaces: the first one that reports a non-empty network is the joined one.
std::optional<platform::NetworkInfo> joinedNetwork() {
  const auto& device = platform::Device::current();
  for (const auto& interface : device.supportedInterfaces()) {
    auto info = device.currentNetworkInfo(interface);
    // An interface that reports an empty network is passed over, the same as one that reports
    // nothing.
    if (info && !info->empty()) return info;
  }
  return std::nullopt;
}

std::vector<std::string> splitAtColons(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t colon = text.find(':', start);
    // Empty parts are kept: "a::b" splits into "a", "", "b", and a trailing colon gives a trailing
    // empty part.
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

}  // namespace

std::string DeviceHelper::getIPAddress() {
  auto& device = platform::Device::current();
  const auto addresses = device.ipv4Addresses(device.wifiInterfaceName());
  // The text "error", not the empty text, stands for no IPv4 address on the Wi-Fi interface;
  // otherwise the last listed address is the answer.
  if (!addresses || addresses->empty()) return "error";
  return addresses->back();
}

// The value is DeviceUDID's identifier; no interface address is read.
std::string DeviceHelper::getMacAddress() { return DeviceUDID::UDID(); }

bool DeviceHelper::systemVersionIsBelow(std::string_view version) {
  // For example, "9.3.5" against "10.0" compares the runs 9 and 10, so the result is true.
  return compareNumerically(platform::Device::current().systemVersion(), version) < 0;
}

std::string DeviceHelper::getCurrentIOSVersion() {
  const float version = floatValue(platform::Device::current().systemVersion());
  char text[64];
  // The version is printed with one decimal: "10.3.1" reads as 10.3f and becomes "iPhone OS 10.3".
  std::snprintf(text, sizeof text, "iPhone OS %.1f", static_cast<double>(version));
  return text;
}

std::string DeviceHelper::platform() {
  const auto machine = platform::Device::current().systemValue("hw.machine");
  if (!machine) return "";
  for (const char c : *machine) {
    // Any byte outside ASCII makes the whole answer the empty text.
    if (static_cast<unsigned char>(c) > 0x7F) return "";
  }
  return *machine;
}

std::string DeviceHelper::getSysInfoByName(std::string_view name) {
  // The system takes the name as a C string: it ends at the first NUL.
  const auto value = platform::Device::current().systemValue(name.substr(0, name.find('\0')));
  // A missing value, or one that is not valid UTF-8, gives the empty text.
  if (!value || !platform::intl::isValidUtf8(*value)) return "";
  return *value;
}

std::string DeviceHelper::modelIdentifier() { return getSysInfoByName("hw.machine"); }

std::string DeviceHelper::modelName() {
  const std::string identifier = modelIdentifier();
  if (const auto name = lookUp(kModelNames, identifier)) return std::string(*name);
  // The family prefixes are checked before the simulator test, so an unlisted "iPhone..."
  // identifier is "Unknown iPhone".
  for (const auto& [family, name] : kUnknownInFamily) {
    if (identifier.starts_with(family)) return std::string(name);
  }
  // Identifiers ending in "86", such as i386, and x86_64 are told apart by screen width: under 768
  // points is "iPhone Simulator".
  if (identifier.ends_with("86") || identifier == "x86_64") {
    return platform::Device::current().screenBounds().width < 768 ? "iPhone Simulator" : "iPad Simulator";
  }
  return "Unknown Device";
}

std::string DeviceHelper::getDeviceVersion() {
  std::string identifier = platform();
  if (const auto name = lookUp(kOlderNames, identifier)) return std::string(*name);
  return identifier;
}

long DeviceHelper::deviceFamily() {
  const std::string identifier = modelIdentifier();
  if (identifier.starts_with("iPhone")) return 0;
  if (identifier.starts_with("iPod")) return 1;
  if (identifier.starts_with("iPad")) return 2;
  // 0 means iPhone, 1 iPod and 2 iPad; every other identifier, including the empty one, gives 3.
  return 3;
}

std::string DeviceHelper::getScreenResolution() {
  const auto bounds = platform::Device::current().screenBounds();
  char text[700];  // room for the widest double that %f can print, twice
  // Each value is printed with six decimals: a 375 by 667 screen gives "375.000000*667.000000".
  std::snprintf(text, sizeof text, "%f*%f", bounds.width, bounds.height);
  return text;
}

std::string DeviceHelper::getScreenSize() {
  const auto mode = platform::Device::current().screenCurrentMode();
  if (!mode) return "3.5 inch";
  // Modes are matched as exact width and height pairs in pixels, so a swapped pair such as 1136 by
  // 640 is not matched and falls through to "3.5 inch".
  if (*mode == platform::DeviceSize{640, 1136}) return "4.0 inch";
  if (*mode == platform::DeviceSize{750, 1334}) return "4.7 inch";
  if (*mode == platform::DeviceSize{1080, 1920}) return "5.5 inch";
  return "3.5 inch";
}

std::string DeviceHelper::getAppVersion() {
  // A missing version key gives the empty text.
  return platform::Bundle::main().infoString("CFBundleShortVersionString").value_or("");
}

std::string DeviceHelper::getDeviceID() {
  // Systems below 7.0 get DeviceUDID's identifier; later systems get the vendor identifier.
  if (systemVersionIsBelow("7.0")) return getMacAddress();
  return platform::Device::current().identifierForVendor();
}

bool DeviceHelper::deviceCanCallOrNot() {
  const std::string model = platform::Device::current().model();
  // The model text is compared exactly; any other text, including the empty text, counts as able
  // to call.
  return model != "iPod touch" && model != "iPad" && model != "iPhone Simulator";
}

std::string DeviceHelper::currentWifiSSID() {
  const auto network = joinedNetwork();
  if (!network || !network->BSSID) return "";
  const std::string& bssid = *network->BSSID;
  // An address shorter than 9 UTF-16 units gives the empty text before any splitting.
  if (platform::intl::utf16Length(bssid) < 9) return "";
  const auto parts = splitAtColons(bssid);
  // The system always reports six groups; anything else is no router address the servers could match, so it
  // is treated as no address at all.
  if (parts.size() != 6) return "";
  std::string normalised;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) normalised.push_back(':');
    // Only single-character groups are padded: "0:1a:2b:3:4c:5d" becomes "00:1a:2b:03:4c:5d", and
    // an empty group stays empty.
    if (platform::intl::utf16Length(parts[i]) == 1) normalised.push_back('0');
    normalised += parts[i];
  }
  return normalised;
}

std::string DeviceHelper::currentWifiSSIDName() {
  const auto network = joinedNetwork();
  // The name comes from the same first joined network; the empty text stands for no network or no
  // reported name.
  if (!network || !network->SSID) return "";
  return *network->SSID;
}
