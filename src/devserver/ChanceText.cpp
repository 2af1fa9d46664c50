#include "devserver/ChanceText.h"

#include <openssl/rand.h>

#include <vector>

#include "platform/text/Hex.h"

namespace devserver {

std::optional<std::string> chanceHex(size_t bytes) {
  std::vector<unsigned char> drawn(bytes);
  if (bytes > 0 && RAND_bytes(drawn.data(), static_cast<int>(bytes)) != 1) return std::nullopt;
  return platform::hex::lower(drawn.data(), drawn.size());
}

}  // namespace devserver

namespace devserver {

std::optional<std::string> chanceDigits(size_t count) {
  std::string digits;
  digits.reserve(count);
  while (digits.size() < count) {
    unsigned char drawn[16];
    if (RAND_bytes(drawn, sizeof drawn) != 1) return std::nullopt;
    for (const unsigned char byte : drawn) {
      // 250 of the 256 values split evenly among the ten digits; the other six are drawn again.
      if (byte < 250 && digits.size() < count) digits += static_cast<char>('0' + byte % 10);
    }
  }
  return digits;
}

}  // namespace devserver
