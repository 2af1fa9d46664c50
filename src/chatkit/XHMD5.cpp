/*
 * Gives the upper-case hexadecimal MD5 of a text, or empty text for empty input.
 */
#include "chatkit/XHMD5.h"

#include <cctype>

#include "core/network/Md5Encryptor.h"

namespace xh_md5 {

std::string MD5Hash(std::string_view text) {
  if (text.empty()) return {};
  std::string hex = Md5Encryptor::md5(text);
  // Casting through unsigned char keeps toupper defined for every byte value.
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace xh_md5
