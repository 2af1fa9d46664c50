#pragma once

#include <optional>
#include <string>
#include <string_view>

// MD5 digests of texts, as the request signatures use them.
class Md5Encryptor {
 public:
  // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes; a missing or empty text gives the empty
  // text. Any thread.
  static std::string md5(const std::optional<std::string>& text);
  static std::string md5(std::string_view text);
};
