/*
 * Turns the JSON text of a device profile into a DeviceProfile, starting from a
 * default-constructed profile and overwriting only what the text names. fromJson parses the text,
 * then ProfileReader walks the root object section by section, each reader checking types, ranges
 * and allowed keys before writing into the profile. Any unknown key, wrong type or out-of-range
 * value stops the walk at once. The reason, prefixed with a dotted key path such as
 * "screen.mode.width", goes into the caller's string and no profile is returned. Lists such as
 * interfaces, photos, places and people replace the defaults, while the sysctl, networks and ipv4
 * maps are merged by key.
 */
#include "platform/device/DeviceProfile.h"

#include <cmath>
#include <initializer_list>

#include "platform/device/UUID.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"

namespace platform {
namespace {

// Decodes pairs of hex digits, either case, into raw bytes: "0aFF" gives the two bytes 0x0A and
// 0xFF. Empty text, an odd length or any non-hex character gives none.
std::optional<std::string> hexBytes(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (char c : hex.substr(i, 2)) {
      // Each digit shifts the previous one up four bits, so the first of a pair ends up as the
      // high half of the byte.
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value |= c - 'A' + 10;
      } else {
        return std::nullopt;
      }
    }
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// Each reader answers false after putting the reason, naming the key, into `why`.
class ProfileReader {
 public:
  // why may be null; failures then only return false and nothing is written.
  explicit ProfileReader(std::string* why) : why_(why) {}

  bool fail(const std::string& key, const std::string& reason) {
    // The key path is quoted in front of the reason, as in "screen.scale": expected a positive
    // number. An empty key, used for the root, gives the bare reason.
    if (why_) *why_ = key.empty() ? reason : "\"" + key + "\": " + reason;
    return false;
  }

  // Returns false at the first key not in `known`, naming it by its full path: where "screen" and
  // key "depth" give "screen.depth". At the root, where is empty and no dot is added.
  bool onlyKeys(const Json& object, const std::string& where, std::initializer_list<std::string_view> known) {
    for (const auto& [key, value] : object.items()) {
      bool found = false;
      for (auto name : known) found = found || key == name;
      if (found) continue;
      std::string path = where;
      if (!path.empty()) path += '.';
      path += key;
      return fail(path, "unknown key");
    }
    return true;
  }

  bool text(const Json& value, const std::string& key, std::string& out) {
    if (!value.is_string()) return fail(key, "expected text");
    out = value.get<std::string>();
    return true;
  }

  // Zero, negatives, NaN and infinities are all refused, so sizes and scales read here are above
  // zero.
  bool positive(const Json& value, const std::string& key, double& out) {
    if (!value.is_number()) return fail(key, "expected a number");
    const double number = value.get<double>();
    if (!std::isfinite(number) || number <= 0) return fail(key, "expected a positive number");
    out = number;
    return true;
  }

  bool size(const Json& value, const std::string& key, DeviceSize& out) {
    if (!value.is_object()) return fail(key, "expected an object with \"width\" and \"height\"");
    // Unknown keys are checked before the required ones, so {"depth": 1} reports the stray key
    // rather than the missing width.
    if (!onlyKeys(value, key, {"width", "height"})) return false;
    if (!value.contains("width") || !value.contains("height")) return fail(key, "needs \"width\" and \"height\"");
    return positive(value["width"], key + ".width", out.width) &&
           positive(value["height"], key + ".height", out.height);
  }

  bool screen(const Json& value, DeviceProfile& profile) {
    if (!value.is_object()) return fail("screen", "expected an object");
    if (!onlyKeys(value, "screen", {"width", "height", "scale", "mode"})) return false;
    // Each of width, height and scale is optional and overwrites only its own default.
    if (value.contains("width") && !positive(value["width"], "screen.width", profile.screenBounds.width)) return false;
    if (value.contains("height") && !positive(value["height"], "screen.height", profile.screenBounds.height)) {
      return false;
    }
    if (value.contains("scale") && !positive(value["scale"], "screen.scale", profile.screenScale)) return false;
    // Without a mode, the pixel size is derived from the bounds and scale as they now stand: 320
    // by 568 at scale 2 gives 640 by 1136. This happens only when a screen section is given.
    if (!value.contains("mode")) {
      profile.screenMode = DeviceSize{profile.screenBounds.width * profile.screenScale,
                                      profile.screenBounds.height * profile.screenScale};
      return true;
    }
    const Json& mode = value["mode"];
    // An explicit null means the screen reports no current mode.
    if (mode.is_null()) {
      profile.screenMode.reset();
      return true;
    }
    DeviceSize pixels;
    if (!size(mode, "screen.mode", pixels)) return false;
    profile.screenMode = pixels;
    return true;
  }

  bool systemValues(const Json& value, DeviceProfile& profile) {
    if (!value.is_object()) return fail("sysctl", "expected an object of texts");
    for (const auto& [name, entry] : value.items()) {
      // hw.machine is refused here because Device::systemValue answers it from the machine field,
      // which a sysctl entry could never override.
      if (name == "hw.machine") return fail("sysctl.hw.machine", "give the hardware identifier as \"machine\"");
      // New names are added to the map and existing ones replaced; if an entry fails, the whole
      // parse fails and the half-written profile is discarded.
      if (!text(entry, "sysctl." + name, profile.systemValues[name])) return false;
    }
    return true;
  }

  bool interfaces(const Json& value, DeviceProfile& profile) {
    if (!value.is_array()) return fail("interfaces", "expected a list of interface names");
    // The given list replaces any default one; an empty array leaves no interfaces.
    profile.supportedInterfaces.clear();
    for (const auto& entry : value) {
      std::string name;
      if (!text(entry, "interfaces", name)) return false;
      profile.supportedInterfaces.push_back(std::move(name));
    }
    return true;
  }

  bool networks(const Json& value, DeviceProfile& profile) {
    if (!value.is_object()) return fail("networks", "expected an object by interface name");
    // Networks are merged by interface name: a name in the text replaces that interface's entry,
    // and others stay.
    for (const auto& [name, entry] : value.items()) {
      const std::string where = "networks." + name;
      if (!entry.is_object()) return fail(where, "expected an object with \"SSID\" and \"BSSID\"");
      if (!onlyKeys(entry, where, {"SSID", "BSSID"})) return false;
      NetworkInfo info;
      // Each pair points at its field so one loop reads both; a missing SSID or BSSID keeps what a
      // fresh NetworkInfo holds.
      for (auto [key, slot] : {std::pair{"SSID", &info.SSID}, std::pair{"BSSID", &info.BSSID}}) {
        if (!entry.contains(key)) continue;
        std::string field;
        if (!text(entry[key], where + "." + key, field)) return false;
        *slot = std::move(field);
      }
      profile.currentNetworks[name] = std::move(info);
    }
    return true;
  }

  bool flag(const Json& value, const std::string& key, bool& out) {
    if (!value.is_boolean()) return fail(key, "expected true or false");
    out = value.get<bool>();
    return true;
  }

  // The range is symmetric and inclusive: with limit 90, 90 passes and 90.5 fails.
  bool degrees(const Json& value, const std::string& key, double limit, double& out) {
    if (!value.is_number()) return fail(key, "expected a number of degrees");
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < -limit || number > limit) return fail(key, "degrees out of range");
    out = number;
    return true;
  }

  bool coordinate(const Json& value, const std::string& key, GeoCoordinate& out) {
    // Both callers check that value is an object before calling this.
    if (!value.contains("latitude") || !value.contains("longitude")) {
      return fail(key, "needs \"latitude\" and \"longitude\"");
    }
    return degrees(value["latitude"], key + ".latitude", 90, out.latitude) &&
           degrees(value["longitude"], key + ".longitude", 180, out.longitude);
  }

  // At most a whole day, 0 to 86400000 inclusive; fractions are cut off toward zero by the cast,
  // so 1.9 becomes 1 ms.
  bool delay(const Json& value, const std::string& key, std::chrono::milliseconds& out) {
    if (!value.is_number()) return fail(key, "expected milliseconds");
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < 0 || number > 86400000) return fail(key, "expected 0 to 86400000 ms");
    out = std::chrono::milliseconds(static_cast<int64_t>(number));
    return true;
  }

  bool places(const Json& value, LocationFacts& facts) {
    if (!value.is_array()) return fail("location.places", "expected a list of places");
    // Any places given replace the old list; an error in an entry names "location.places" without
    // the entry's position in the list.
    facts.places.clear();
    for (const auto& entry : value) {
      const std::string where = "location.places";
      if (!entry.is_object()) return fail(where, "expected an object");
      if (!onlyKeys(
              entry, where,
              {"latitude", "longitude", "address", "province", "city", "district", "streetName", "streetNumber"})) {
        return false;
      }
      PlaceFact place;
      if (!coordinate(entry, where, place.coordinate)) return false;
      for (auto [key, slot] :
           {std::pair{"address", &place.address}, std::pair{"province", &place.province},
            std::pair{"city", &place.city}, std::pair{"district", &place.district},
            std::pair{"streetName", &place.streetName}, std::pair{"streetNumber", &place.streetNumber}}) {
        if (entry.contains(key) && !text(entry[key], where + "." + key, *slot)) return false;
      }
      facts.places.push_back(std::move(place));
    }
    return true;
  }

  bool location(const Json& value, LocationFacts& facts) {
    if (!value.is_object()) return fail("location", "expected an object");
    if (!onlyKeys(value, "location",
                  {"mapEngineStarts", "servicesEnabled", "authorization", "position", "fixDelayMs", "places",
                   "geocodeDelayMs", "geocodeError"})) {
      return false;
    }
    // Every key of the section is optional, and only those given overwrite facts.
    if (value.contains("mapEngineStarts") &&
        !flag(value["mapEngineStarts"], "location.mapEngineStarts", facts.mapEngineStarts)) {
      return false;
    }
    if (value.contains("servicesEnabled") &&
        !flag(value["servicesEnabled"], "location.servicesEnabled", facts.servicesEnabled)) {
      return false;
    }
    if (value.contains("authorization")) {
      std::string name;
      if (!text(value["authorization"], "location.authorization", name)) return false;
      // Names are matched exactly, case included: "Denied" is refused.
      static constexpr std::pair<std::string_view, LocationAuthorization> kNames[] = {
          {"notDetermined", LocationAuthorization::NotDetermined},
          {"restricted", LocationAuthorization::Restricted},
          {"denied", LocationAuthorization::Denied},
          {"always", LocationAuthorization::Always},
          {"whenInUse", LocationAuthorization::WhenInUse}};
      bool known = false;
      for (const auto& [word, status] : kNames) {
        if (word == name) {
          facts.authorization = status;
          known = true;
        }
      }
      if (!known)
        return fail("location.authorization", "expected notDetermined, restricted, denied, always or whenInUse");
    }
    if (value.contains("position")) {
      const Json& position = value["position"];
      // null clears a configured position; an object must hold latitude and longitude and nothing
      // else.
      if (position.is_null()) {
        facts.position.reset();
      } else {
        if (!position.is_object()) return fail("location.position", "expected an object or null");
        if (!onlyKeys(position, "location.position", {"latitude", "longitude"})) return false;
        GeoCoordinate where;
        if (!coordinate(position, "location.position", where)) return false;
        facts.position = where;
      }
    }
    if (value.contains("fixDelayMs") && !delay(value["fixDelayMs"], "location.fixDelayMs", facts.fixDelay)) {
      return false;
    }
    if (value.contains("geocodeDelayMs") &&
        !delay(value["geocodeDelayMs"], "location.geocodeDelayMs", facts.geocodeDelay)) {
      return false;
    }
    if (value.contains("geocodeError")) {
      const Json& error = value["geocodeError"];
      if (error.is_null()) {
        facts.geocodeError.reset();
      } else if (error.is_number_integer()) {
        facts.geocodeError = static_cast<int>(error.get<int64_t>());
      } else {
        return fail("location.geocodeError", "expected an integer or null");
      }
    }
    // Places are read last, after the other location keys have been written.
    if (value.contains("places") && !places(value["places"], facts)) return false;
    return true;
  }

  // Both ends are inclusive.
  bool bounded(const Json& value, const std::string& key, double low, double high, double& out) {
    if (!value.is_number()) return fail(key, "expected a number");
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < low || number > high) return fail(key, "out of range");
    out = number;
    return true;
  }

  bool microphone(const Json& value, MicrophoneSource& source) {
    // Reset first, so whatever the text gives replaces any earlier microphone setting completely;
    // null and "silence" both leave the reset value.
    source = MicrophoneSource{};
    if (value.is_null() || value == "silence") return true;
    if (value == "tone") {
      source.kind = MicrophoneSource::Kind::Tone;
      return true;
    }
    if (!value.is_object()) return fail("microphone", "expected \"silence\", \"tone\" or an object");
    // A "file" key selects a file source and may not appear with "tone" or "level"; an empty path
    // is refused.
    if (value.contains("file")) {
      if (!onlyKeys(value, "microphone", {"file"})) return false;
      source.kind = MicrophoneSource::Kind::File;
      if (!text(value["file"], "microphone.file", source.file)) return false;
      if (source.file.empty()) return fail("microphone.file", "expected a file path");
      return true;
    }
    if (!onlyKeys(value, "microphone", {"tone", "level"})) return false;
    // Any other object means a tone, even an empty one, which keeps the default frequency and
    // level.
    source.kind = MicrophoneSource::Kind::Tone;
    if (value.contains("tone")) {
      // A tone at or above half the recording rate of 8 kHz cannot be recorded.
      if (!bounded(value["tone"], "microphone.tone", 0, 4000, source.toneFrequency)) return false;
      // bounded accepts 0 and 4000 as ends; this second check refuses both with a clearer message,
      // leaving only values strictly between.
      if (source.toneFrequency <= 0 || source.toneFrequency >= 4000) {
        return fail("microphone.tone", "expected above 0 and below 4000 Hz");
      }
    }
    // A level, when given, must lie between -100 and -4 inclusive.
    return !value.contains("level") || bounded(value["level"], "microphone.level", -100, -4, source.toneLevel);
  }

  // null is not accepted: the value must be text, which is then stored as present.
  bool optionalText(const Json& value, const std::string& key, std::optional<std::string>& out) {
    std::string field;
    if (!text(value, key, field)) return false;
    out = std::move(field);
    return true;
  }

  bool person(const Json& value, AddressBookPerson& person) {
    const std::string where = "addressBook.people";
    if (!value.is_object()) return fail(where, "expected an object");
    if (!onlyKeys(value, where, {"name", "firstName", "lastName", "phones", "photo"})) return false;
    // All four text fields share one loop through pointers; absent keys leave them unset.
    for (auto [key, slot] : {std::pair{"name", &person.compositeName}, std::pair{"firstName", &person.firstName},
                             std::pair{"lastName", &person.lastName}, std::pair{"photo", &person.photo}}) {
      if (value.contains(key) && !optionalText(value[key], where + "." + key, *slot)) return false;
    }
    if (value.contains("phones")) {
      const Json& phones = value["phones"];
      if (!phones.is_array()) return fail(where + ".phones", "expected a list of phone numbers");
      // Phones are appended to the person, which the caller creates fresh for each entry.
      for (const Json& entry : phones) {
        std::string phone;
        if (!text(entry, where + ".phones", phone)) return false;
        person.phones.push_back(std::move(phone));
      }
    }
    return true;
  }

  bool addressBook(const Json& value, AddressBookFacts& facts) {
    if (!value.is_object()) return fail("addressBook", "expected an object");
    if (!onlyKeys(value, "addressBook", {"access", "answerDelayMs", "people"})) return false;
    if (value.contains("access")) {
      std::string name;
      if (!text(value["access"], "addressBook.access", name)) return false;
      static constexpr std::pair<std::string_view, AddressBookAuthorization> kNames[] = {
          {"notDetermined", AddressBookAuthorization::NotDetermined},
          {"restricted", AddressBookAuthorization::Restricted},
          {"denied", AddressBookAuthorization::Denied},
          {"authorized", AddressBookAuthorization::Authorized}};
      bool known = false;
      for (const auto& [word, status] : kNames) {
        // Exact match only, as with the location authorization.
        if (word == name) {
          facts.authorization = status;
          known = true;
        }
      }
      if (!known) return fail("addressBook.access", "expected notDetermined, restricted, denied or authorized");
    }
    if (value.contains("answerDelayMs") &&
        !delay(value["answerDelayMs"], "addressBook.answerDelayMs", facts.answerDelay)) {
      return false;
    }
    if (value.contains("people")) {
      const Json& people = value["people"];
      if (!people.is_array()) return fail("addressBook.people", "expected a list of people");
      // The people list is replaced only when the key is given; each entry is read into a fresh
      // person before it is added.
      facts.people.clear();
      for (const Json& entry : people) {
        AddressBookPerson one;
        if (!person(entry, one)) return false;
        facts.people.push_back(std::move(one));
      }
    }
    return true;
  }

  bool profile(const Json& root, DeviceProfile& profile) {
    if (!root.is_object()) return fail("", "a device profile is a JSON object");
    // The root allows only these keys; the sections below are then read in a fixed order and the
    // first failure ends the walk.
    if (!onlyKeys(root, "",
                  {"machine",
                   "sysctl",
                   "model",
                   "systemName",
                   "systemVersion",
                   "wifiInterface",
                   "identifierForVendor",
                   "screen",
                   "interfaceIdiom",
                   "interfaces",
                   "networks",
                   "reachability",
                   "location",
                   "pushToken",
                   "ipv4",
                   "camera",
                   "cameraPicture",
                   "cameraMovie",
                   "photos",
                   "microphone",
                   "proximitySensor",
                   "proximity",
                   "addressBook",
                   "locale",
                   "timeZone"})) {
      return false;
    }
    // Plain text fields: each one given overwrites its default.
    for (auto [key, slot] :
         {std::pair{"machine", &profile.machine}, std::pair{"systemName", &profile.systemName},
          std::pair{"systemVersion", &profile.systemVersion}, std::pair{"wifiInterface", &profile.wifiInterface}}) {
      if (root.contains(key) && !text(root[key], key, *slot)) return false;
    }
    for (auto [key, slot] : {std::pair{"locale", &profile.locale}, std::pair{"timeZone", &profile.timeZone}}) {
      if (!root.contains(key)) continue;
      std::string value;
      if (!text(root[key], key, value)) return false;
      *slot = std::move(value);
    }
    // A model given here is returned by Device::model as is, instead of the name derived from
    // machine and idiom.
    if (root.contains("model")) {
      std::string model;
      if (!text(root["model"], "model", model)) return false;
      profile.model = std::move(model);
    }
    if (root.contains("identifierForVendor")) {
      std::string identifier;
      if (!text(root["identifierForVendor"], "identifierForVendor", identifier)) return false;
      // The identifier is stored in the form canonicalUUIDString returns; text it cannot read as a
      // UUID fails.
      profile.identifierForVendor = canonicalUUIDString(identifier);
      if (!profile.identifierForVendor) return fail("identifierForVendor", "expected a UUID");
    }
    if (root.contains("interfaceIdiom")) {
      std::string idiom;
      if (!text(root["interfaceIdiom"], "interfaceIdiom", idiom)) return false;
      if (idiom == "phone") {
        profile.interfaceIdiom = UserInterfaceIdiom::Phone;
      } else if (idiom == "pad") {
        profile.interfaceIdiom = UserInterfaceIdiom::Pad;
      } else {
        return fail("interfaceIdiom", "expected \"phone\" or \"pad\"");
      }
    }
    if (root.contains("reachability")) {
      std::string reach;
      if (!text(root["reachability"], "reachability", reach)) return false;
      if (reach == "none") {
        profile.reachability = NetworkReachability::None;
      } else if (reach == "cellular") {
        profile.reachability = NetworkReachability::Cellular;
      } else if (reach == "wifi") {
        profile.reachability = NetworkReachability::WiFi;
      } else {
        return fail("reachability", "expected \"none\", \"cellular\" or \"wifi\"");
      }
    }
    if (root.contains("sysctl") && !systemValues(root["sysctl"], profile)) return false;
    if (root.contains("screen") && !screen(root["screen"], profile)) return false;
    if (root.contains("interfaces") && !interfaces(root["interfaces"], profile)) return false;
    if (root.contains("networks") && !networks(root["networks"], profile)) return false;
    if (root.contains("location") && !location(root["location"], profile.location)) return false;
    // ipv4 lists are merged by interface and appended to any list that interface already had, in
    // the order given; Device::ipv4Addresses returns them ahead of the system's.
    if (root.contains("ipv4")) {
      const Json& table = root["ipv4"];
      if (!table.is_object()) return fail("ipv4", "expected an object of address lists by interface");
      for (const auto& [name, list] : table.items()) {
        if (!list.is_array()) return fail("ipv4." + name, "expected a list of addresses");
        auto& addresses = profile.ipv4Addresses[name];
        for (const auto& entry : list) {
          std::string address;
          if (!text(entry, "ipv4." + name, address)) return false;
          addresses.push_back(std::move(address));
        }
      }
    }
    if (root.contains("camera")) {
      if (!root["camera"].is_boolean()) return fail("camera", "expected true or false");
      profile.hasCamera = root["camera"].get<bool>();
    }
    if (root.contains("cameraPicture")) {
      const Json& picture = root["cameraPicture"];
      // For cameraPicture and cameraMovie alike, null clears the path and text sets it.
      if (picture.is_null()) {
        profile.cameraPicture.reset();
      } else {
        std::string path;
        if (!text(picture, "cameraPicture", path)) return false;
        profile.cameraPicture = std::move(path);
      }
    }
    if (root.contains("cameraMovie")) {
      const Json& movie = root["cameraMovie"];
      if (movie.is_null()) {
        profile.cameraMovie.reset();
      } else {
        std::string path;
        if (!text(movie, "cameraMovie", path)) return false;
        profile.cameraMovie = std::move(path);
      }
    }
    if (root.contains("photos")) {
      const Json& photos = root["photos"];
      if (!photos.is_array()) return fail("photos", "expected a list of picture and movie file paths");
      // photos replaces the list as a whole.
      profile.photos.clear();
      for (const Json& entry : photos) {
        std::string path;
        if (!text(entry, "photos", path)) return false;
        profile.photos.push_back(std::move(path));
      }
    }
    if (root.contains("microphone") && !microphone(root["microphone"], profile.microphone)) return false;
    // hasProximitySensor and proximityNear are set independently; Device turns monitoring off when
    // the sensor is absent.
    if (root.contains("proximitySensor") &&
        !flag(root["proximitySensor"], "proximitySensor", profile.hasProximitySensor)) {
      return false;
    }
    if (root.contains("proximity")) {
      std::string state;
      if (!text(root["proximity"], "proximity", state)) return false;
      // Only the two words are accepted; "far" stores false.
      if (state != "near" && state != "far") return fail("proximity", "expected \"near\" or \"far\"");
      profile.proximityNear = state == "near";
    }
    if (root.contains("addressBook") && !addressBook(root["addressBook"], profile.addressBook)) return false;
    if (root.contains("pushToken")) {
      const Json& token = root["pushToken"];
      if (token.is_null()) {
        profile.pushToken.reset();
      } else {
        std::string hex;
        if (!text(token, "pushToken", hex)) return false;
        // The token is stored as the raw bytes decoded from the hex text, so "0aff" becomes two
        // bytes; null clears it.
        auto bytes = hexBytes(hex);
        if (!bytes) return fail("pushToken", "expected hex digits in pairs");
        profile.pushToken = std::move(*bytes);
      }
    }
    return true;
  }

 private:
  std::string* why_;
};

}  // namespace

std::optional<DeviceProfile> DeviceProfile::fromJson(std::string_view text, std::string* why) {
  std::string parseFailure;
  const auto root = parseJson(text, &parseFailure);
  if (!root) {
    // A parse failure is reported with a "not JSON: " prefix before the parser's own message; why
    // may be null.
    if (why) *why = "not JSON: " + parseFailure;
    return std::nullopt;
  }
  // Starts from the defaults, so the result keeps them for every key the text leaves out; on any
  // reader failure nothing is returned.
  DeviceProfile profile;
  if (!ProfileReader(why).profile(*root, profile)) return std::nullopt;
  return profile;
}

}  // namespace platform
