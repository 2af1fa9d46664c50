// The network interfaces of the machine and their addresses: the one device fact a Linux host really has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AddressFamily { IPv4, IPv6, Link, Other };

// One entry of the interface address list; an interface appears once per address it has.
struct InterfaceAddress {
  std::string name;
  AddressFamily family = AddressFamily::Other;
  // Dotted for IPv4, the usual text for IPv6, empty otherwise.
  std::string address;
  // The link-layer address of a Link entry, as long as the link says it is.
  std::vector<uint8_t> hardwareAddress;
  bool operator==(const InterfaceAddress&) const = default;
};

enum class InterfaceListFailure { Unreadable, OutOfMemory };

// The whole list as read at one moment, or the reason it could not be read (then `entries` is empty).
struct InterfaceListing {
  std::vector<InterfaceAddress> entries;
  std::optional<InterfaceListFailure> failure;
};

// Where interface facts come from. Implementations are safe to call from any thread.
class InterfaceTable {
 public:
  virtual ~InterfaceTable() = default;
  // The interface's index, from 1; 0 when no interface has that name.
  virtual unsigned index(std::string_view name) const = 0;
  virtual InterfaceListing list() const = 0;
};

// The machine's own interfaces (if_nametoindex, getifaddrs with AF_INET, AF_INET6 and AF_PACKET entries).
class SystemInterfaceTable final : public InterfaceTable {
 public:
  unsigned index(std::string_view name) const override;
  InterfaceListing list() const override;
};

// A list fixed in advance, for tests and for device files that give the phone's own WiFi address. An
// interface's index is its position among the distinct names of the list.
class FixedInterfaceTable final : public InterfaceTable {
 public:
  explicit FixedInterfaceTable(InterfaceListing listing) : listing_(std::move(listing)) {}
  unsigned index(std::string_view name) const override;
  InterfaceListing list() const override { return listing_; }

 private:
  InterfaceListing listing_;
};

}  // namespace platform
