/*
 * Makes random version 4 UUID text and checks and canonicalises UUID text that is given.
 * makeUUIDString draws 16 bytes from the kernel. Failing that, it uses a Mersenne Twister seeded
 * from the clock and the thread. It then sets the version and variant bits and writes upper-case
 * hex with hyphens. canonicalUUIDString checks the length, the hyphen places and the digits, then
 * upper-cases the text.
 */
#include "platform/device/UUID.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>

#include "platform/device/KernelChance.h"

namespace platform {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// These are the text places of the hyphens that makeUUIDString writes before bytes 4, 6, 8 and 10:
// 8, then 8+1+4=13, 18 and 23.
bool isHyphenPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// The kernel's generator; should it ever fail, a generator seeded from the clock and the thread still gives
// identifiers that do not repeat in practice.
void fillRandom(std::array<uint8_t, 16>& bytes) {
  if (kernelChance(bytes.data(), bytes.size())) return;
  const uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        std::hash<std::thread::id>{}(std::this_thread::get_id());
  std::mt19937_64 generator(seed);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(generator());
}

}  // namespace

std::string makeUUIDString() {
  std::array<uint8_t, 16> bytes{};
  fillRandom(bytes);
  // Example: 0xA7 becomes 0x47, so text place 14 is always '4'. Byte 8 keeps its low six bits
  // under a top "10": 0x1F becomes 0x9F, so place 19 is 8, 9, A or B.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    // The high nibble comes first, so byte 0x4E writes "4E".
    text.push_back(kHexDigits[bytes[i] >> 4]);
    text.push_back(kHexDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::optional<std::string> canonicalUUIDString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string canonical(text);
  for (size_t i = 0; i < canonical.size(); ++i) {
    char& c = canonical[i];
    if (isHyphenPosition(i)) {
      if (c != '-') return std::nullopt;
    } else if (c >= 'a' && c <= 'f') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return std::nullopt;
    }
  }
  return canonical;
}

}  // namespace platform
