// Facts about the device that requests carry. Each is read from the system on every call, the router address
// above all; nothing is kept between calls. Any thread.
#pragma once

#include <string>
#include <string_view>

class DeviceHelper {
 public:
  // The last IPv4 address of the WiFi interface, dotted; "error" when it has none or the list is unreadable.
  static std::string getIPAddress();
  // The device identifier, not a hardware address.
  static std::string getMacAddress();
  // "iPhone OS 8.1" for system version 8.1.2.
  static std::string getCurrentIOSVersion();
  // Whether the system version is below the given one, runs of digits compared by value ("8.10" > "8.9").
  static bool systemVersionIsBelow(std::string_view version);
  // The hardware identifier, such as "iPhone7,2"; empty when it is not ASCII.
  static std::string platform();
  // The named system value as UTF-8 text; empty when there is none or it is not UTF-8.
  static std::string getSysInfoByName(std::string_view name);
  static std::string modelIdentifier();
  // The marketing name of the hardware.
  static std::string modelName();
  // The marketing name by the older table; an identifier that table does not know comes back unchanged.
  static std::string getDeviceVersion();
  // 0 for an iPhone, 1 for an iPod, 2 for an iPad, 3 for anything else.
  static long deviceFamily();
  // "320.000000*568.000000": the screen's width and height in points.
  static std::string getScreenResolution();
  // "4.0 inch", "4.7 inch" or "5.5 inch" by the screen's pixel size, "3.5 inch" for any other or none.
  static std::string getScreenSize();
  // The bundle's short version; empty when the bundle has none.
  static std::string getAppVersion();
  static std::string getDeviceID();
  // Whether the device can place a telephone call.
  static bool deviceCanCallOrNot();
  // The joined WiFi network's router address (BSSID) with every group two digits long, or an empty text.
  // Despite the name it is never the network's name.
  static std::string currentWifiSSID();
  // The joined WiFi network's name (SSID), or an empty text.
  static std::string currentWifiSSIDName();
};
