// Text made of chance, for what the development server hands out that no one may work out from what it handed out
// before: login tokens, the names of kept chat files, verification codes. Internal to the server; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace devserver {

// `bytes` bytes of OpenSSL's cryptographic generator as twice as many lower-case hexadecimal digits; none when the
// generator fails, since a weaker source would hand out what others can guess.
std::optional<std::string> chanceHex(size_t bytes);

}  // namespace devserver

namespace devserver {

// `count` decimal digits of OpenSSL's cryptographic generator, each of the ten as likely; none when the generator
// fails.
std::optional<std::string> chanceDigits(size_t count);

}  // namespace devserver
