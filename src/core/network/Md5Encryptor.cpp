#include "core/network/Md5Encryptor.h"

#include <openssl/evp.h>

#include "platform/text/Hex.h"

std::string Md5Encryptor::md5(const std::optional<std::string>& text) {
  return text ? md5(std::string_view(*text)) : std::string();
}

namespace {

// Every request is signed, and naming the digest by EVP_md5() makes OpenSSL look its implementation up again on
// each use; fetched once, it is shared by every thread (a fetched digest is read-only).
const EVP_MD* md5Digest() {
  static const EVP_MD* const digest = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
  }();
  return digest;
}

}  // namespace

std::string Md5Encryptor::md5(std::string_view text) {
  if (text.empty()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, md5Digest(), nullptr) != 1) return {};
  return platform::hex::lower(digest, length);
}
