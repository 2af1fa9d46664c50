/*
 * Writes each byte's high nibble digit and then its low one, so the text is always twice the
 * input's length.
 */
#include "platform/text/Hex.h"

namespace platform::hex {

std::string lower(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    // The byte is unsigned, so the shift gives 0 to 15: 0xA7 gives "a7".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
  }
  return text;
}

std::string lower(std::string_view bytes) {
  return lower(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace platform::hex
