/*
 * Encodes and decodes padded standard Base64 with OpenSSL's block functions, which take and return
 * int lengths, so both directions refuse input too large for an int. Decoding first checks the
 * alphabet and where padding stands. It then trims the bytes the decoder made for padding.
 */
#include "platform/text/Base64.h"

#include <openssl/evp.h>

#include <climits>

namespace platform::base64 {

std::string encode(std::string_view bytes) {
  std::string out;
  if (bytes.empty()) return out;
  // The limit keeps the encoded length within int: 2147483647 / 4 * 3 = 1610612733 bytes encode to
  // 2147483644 characters.
  if (bytes.size() > static_cast<size_t>(INT_MAX / 4 * 3)) return out;
  // Four characters per started group of three bytes: 5 bytes give 4 * (7 / 3) = 8 characters.
  out.resize(4 * ((bytes.size() + 2) / 3));
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(written < 0 ? 0 : static_cast<size_t>(written));
  return out;
}

std::optional<std::string> decode(std::string_view text) {
  if (text.empty()) return std::string();
  if (text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // Padding may only close the text, one or two characters long.
    const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
    // For example, "ab=c" fails: the "=" at index 2 is followed by "c", not by "=".
    if (!alphabet && !padding) return std::nullopt;
  }
  // Three bytes per four characters, before the padding is trimmed.
  std::string out(text.size() / 4 * 3, '\0');
  const int written =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  if (written < 0) return std::nullopt;
  // The block decoder counts padding as zero bytes.
  size_t size = static_cast<size_t>(written);
  // A 4-character text ending in "==" comes back from the decoder as 3 bytes and is cut to 1.
  if (text.ends_with("==")) {
    size -= 2;
  } else if (text.ends_with('=')) {
    size -= 1;
  }
  out.resize(size);
  return out;
}

}  // namespace platform::base64
