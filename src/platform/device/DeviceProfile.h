// What the phone would say about itself: the facts that a Linux host does not have, set by tests and by the
// program's device file.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DeviceSize {
  double width = 0;
  double height = 0;
  bool operator==(const DeviceSize&) const = default;
};

enum class UserInterfaceIdiom { Phone, Pad };

// The current network information of one interface, under the system's own key names. Both are missing when
// the interface is not joined to a WiFi network.
struct NetworkInfo {
  std::optional<std::string> SSID;
  std::optional<std::string> BSSID;
  bool empty() const { return !SSID && !BSSID; }
  bool operator==(const NetworkInfo&) const = default;
};

// How the device reaches the internet, with the reachability monitor's own values.
enum class NetworkReachability { None = 0, Cellular = 1, WiFi = 2 };

// A point on the earth in degrees.
struct GeoCoordinate {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const GeoCoordinate&) const = default;
};

// The app's location authorisation, with the system's own values.
enum class LocationAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Always = 3, WhenInUse = 4 };

// A place the reverse geocoder knows: the address it answers for coordinates near it.
struct PlaceFact {
  GeoCoordinate coordinate;
  std::string address;
  std::string province;
  std::string city;
  std::string district;
  std::string streetName;
  std::string streetNumber;
  bool operator==(const PlaceFact&) const = default;
};

// What the map component finds: whether its engine starts, where the device is and how long a fix takes,
// and what the reverse geocoder answers.
struct LocationFacts {
  bool mapEngineStarts = true;
  bool servicesEnabled = true;
  LocationAuthorization authorization = LocationAuthorization::WhenInUse;
  // Where the device is; none: locating fails even when allowed.
  std::optional<GeoCoordinate> position;
  std::chrono::milliseconds fixDelay{0};
  std::vector<PlaceFact> places;
  std::chrono::milliseconds geocodeDelay{0};
  // When set, every reverse geocode answers this error code and no place.
  std::optional<int> geocodeError;
};

// What the microphone hears: nothing, a steady tone, or the sound of a PCM WAV file played once from the start of
// each recording (silence after its end).
struct MicrophoneSource {
  enum class Kind { Silence, Tone, File };
  Kind kind = Kind::Silence;
  double toneFrequency = 440;  // Hz, below half the recording rate
  double toneLevel = -20;      // the tone's average power, dB of full scale
  std::string file;
  bool operator==(const MicrophoneSource&) const = default;
};

// One person of the address book, as the phone's contacts app keeps them.
struct AddressBookPerson {
  // The name the address book composes for the person; none: it composes none (only first and last names).
  std::optional<std::string> compositeName;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  // The phone numbers as they were typed in, in the person's order.
  std::vector<std::string> phones;
  // A picture file of the person's photo; none: no photo.
  std::optional<std::string> photo;
  bool operator==(const AddressBookPerson&) const = default;
};

// Whether the app may read the address book, with the system's own values. NotDetermined: the next access
// request waits for the person's answer.
enum class AddressBookAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The address book and how the system answers the app's access request: after `answerDelay`, and only once
// the person has answered when access is not determined yet.
struct AddressBookFacts {
  AddressBookAuthorization authorization = AddressBookAuthorization::NotDetermined;
  std::chrono::milliseconds answerDelay{0};
  std::vector<AddressBookPerson> people;
  bool operator==(const AddressBookFacts&) const = default;
};

struct DeviceProfile {
  // The hardware identifier, the system value "hw.machine".
  std::string machine = "iPhone7,2";
  // Other named system values; "hw.machine" is always `machine`.
  std::map<std::string, std::string, std::less<>> systemValues;
  // The device's model as the system names it ("iPhone", "iPod touch", "iPad", "iPhone Simulator"); none:
  // what the hardware identifier and the idiom make it.
  std::optional<std::string> model;
  std::string systemName = "iPhone OS";
  std::string systemVersion = "8.1.2";
  // The name of the WiFi interface.
  std::string wifiInterface = "en0";
  // Canonical UUID text; none: one made at random once per Process.
  std::optional<std::string> identifierForVendor;
  // The main screen: bounds in points, scale, and current mode in pixels (none: the screen has no mode).
  DeviceSize screenBounds{320, 568};
  double screenScale = 2;
  std::optional<DeviceSize> screenMode = DeviceSize{640, 1136};
  UserInterfaceIdiom interfaceIdiom = UserInterfaceIdiom::Phone;
  // The interfaces that can report a current network, in the system's order.
  std::vector<std::string> supportedInterfaces{"en0"};
  // The current network of an interface by its name; an interface without an entry is not on WiFi.
  std::map<std::string, NetworkInfo, std::less<>> currentNetworks;
  // How the internet is reached; a change is announced by the reachability monitor.
  NetworkReachability reachability = NetworkReachability::None;
  LocationFacts location;
  // IPv4 addresses the device has on an interface, by interface name, listed before the machine's own (this
  // host has no "en0"); none given: only the machine's.
  std::map<std::string, std::vector<std::string>, std::less<>> ipv4Addresses;
  // The push device token the system hands over, in bytes; none: push registration fails.
  std::optional<std::string> pushToken = std::string("\x5e\x1a\x7c\x02\x9b\x44\xd0\x13", 8);
  // Whether the device has a camera the image picker can open.
  bool hasCamera = true;
  // The picture file the rear camera sees when a capture starts; none: it sees nothing a decoder can read.
  std::optional<std::string> cameraPicture;
  // The movie file the camera records when it films; none: the camera takes pictures only.
  std::optional<std::string> cameraMovie;
  // The photo library's pictures and movies, as paths of picture or movie files, in the library's order.
  std::vector<std::string> photos;
  MicrophoneSource microphone;
  // Whether the device has a proximity sensor, and whether something (the ear) is near it now.
  bool hasProximitySensor = true;
  bool proximityNear = false;
  AddressBookFacts addressBook;
  // The language and region and the time zone the person set (ICU identifiers, "zh_CN", "Asia/Shanghai"); none:
  // the host's. The program that runs the device applies them to DeviceLocale.
  std::optional<std::string> locale;
  std::optional<std::string> timeZone;

  // A profile from a JSON object; every key is optional and what is not given keeps its default:
  //   "machine": text                      "sysctl": {name: text, ...} (other than "hw.machine")
  //   "model": text                        "systemName": text            "systemVersion": text
  //   "wifiInterface": text                "identifierForVendor": UUID text, either case
  //   "screen": {"width": points, "height": points, "scale": number,
  //              "mode": {"width": pixels, "height": pixels} or null for none;
  //              without "mode" the mode is the points times the scale}
  //   "interfaceIdiom": "phone" or "pad"   "interfaces": [name, ...]
  //   "networks": {interface: {"SSID": text, "BSSID": text}, ...} (either may be left out)
  //   "reachability": "none", "cellular" or "wifi"
  //   "location": {"mapEngineStarts": bool, "servicesEnabled": bool,
  //                "authorization": "notDetermined", "restricted", "denied", "always" or "whenInUse",
  //                "position": {"latitude": degrees, "longitude": degrees} or null, "fixDelayMs": number,
  //                "places": [{"latitude", "longitude", "address", "province", "city", "district", "streetName",
  //                            "streetNumber"}, ...] (texts may be left out), "geocodeDelayMs": number,
  //                "geocodeError": integer or null}
  //   "pushToken": hex text (the token's bytes) or null for none
  //   "ipv4": {interface: ["a.b.c.d", ...], ...}
  //   "camera": bool (whether there is one)  "photos": [picture or movie file path, ...] (the photo library)
  //   "microphone": "silence" or null, "tone" (440 Hz at -20 dB), {"tone": Hz, "level": dB} (Hz above 0 and
  //                 below 4000, the average power from -100 to -4 dB of full scale; either may be left out), or
  //                 {"file": WAV file path}
  //   "proximitySensor": bool (whether there is one)   "proximity": "near" or "far"
  //   "cameraPicture": picture file path or null (what the camera sees at first)
  //   "cameraMovie": movie file path or null (what the camera records when it films)
  //   "locale": text (a language and region, "zh_CN")   "timeZone": text (a zone, "Asia/Shanghai")
  //   "addressBook": {"access": "notDetermined", "restricted", "denied" or "authorized", "answerDelayMs": number,
  //                   "people": [{"name": text (the composite name), "firstName": text, "lastName": text,
  //                               "phones": [text, ...], "photo": picture file path}, ...] (all may be left out)}
  // Sizes and the scale are positive. None, with the reason in `why`, for text that is not JSON, an unknown
  // key or a value of the wrong kind. Never throws.
  static std::optional<DeviceProfile> fromJson(std::string_view text, std::string* why = nullptr);
};

}  // namespace platform
