// Password hashes as the development server keeps them in its profiles file, made here apart from the server's own
// code, so that a test can lay a kept file down and check what the server wrote.
#pragma once

#include <cstdint>
#include <string>

#include "platform/json/Json.h"

namespace velmo_test {

// A kept hash of the earlier scheme (PBKDF2-HMAC-SHA256) with the rounds asked for, over a salt given in hex digits.
platform::Json keptHash(const std::string& password, int rounds,
                        const std::string& saltHex = "30313233343536373839616263646566");
// An argon2id hash as the server writes it, with the memory (KiB), passes and lanes asked for.
platform::Json keptArgon2(const std::string& password, int64_t memoryKiB, int64_t passes, int64_t lanes,
                          const std::string& saltHex = "30313233343536373839616263646566");

}  // namespace velmo_test
