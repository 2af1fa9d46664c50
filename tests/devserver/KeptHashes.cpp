/*
 * Builds password-hash records for a test to write into a profiles file: each maker decodes the
 * hex salt into bytes, hashes the password into 32 bytes with PBKDF2-HMAC-SHA256 or argon2id, and
 * returns a Json object with the parameters, the salt as given and the hash as lowercase hex.
 */
#include "devserver/KeptHashes.h"

#include <argon2.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

namespace velmo_test {

namespace {

std::vector<unsigned char> bytesOfHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  // Reads two digits at a time, so an odd-length string's last digit is dropped: "abc" gives only
  // 0xab.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string hexOf(const unsigned char* bytes, size_t size) {
  std::string hex;
  // Each byte becomes two lowercase digits, high nibble first: 0x3f gives "3f".
  for (size_t i = 0; i < size; ++i) hex += "0123456789abcdef"[bytes[i] >> 4], hex += "0123456789abcdef"[bytes[i] & 0xF];
  return hex;
}

}  // namespace

platform::Json keptHash(const std::string& password, int rounds, const std::string& saltHex) {
  const std::vector<unsigned char> salt = bytesOfHex(saltHex);
  unsigned char hash[32];
  // PKCS5_PBKDF2_HMAC returns 1 on success, so a failed derivation shows as a non-fatal test
  // failure.
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                              static_cast<int>(salt.size()), rounds, EVP_sha256(), sizeof hash, hash),
            1);
  return {{"scheme", "pbkdf2-sha256"}, {"rounds", rounds}, {"salt", saltHex}, {"hash", hexOf(hash, sizeof hash)}};
}

platform::Json keptArgon2(const std::string& password, int64_t memoryKiB, int64_t passes, int64_t lanes,
                          const std::string& saltHex) {
  const std::vector<unsigned char> salt = bytesOfHex(saltHex);
  unsigned char hash[32];
  // The library refuses what it cannot work out; the server is asked for it all the same.
  argon2id_hash_raw(static_cast<uint32_t>(passes), static_cast<uint32_t>(memoryKiB), static_cast<uint32_t>(lanes),
                    password.data(), password.size(), salt.data(), salt.size(), hash, sizeof hash);
  // Keys m, t and p hold the memory in KiB, the passes and the lanes.
  return {{"scheme", "argon2id"}, {"m", memoryKiB},  {"t", passes},
          {"p", lanes},           {"salt", saltHex}, {"hash", hexOf(hash, sizeof hash)}};
}

}  // namespace velmo_test
