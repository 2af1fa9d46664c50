/*
 * Fills a buffer from getrandom, asking again after a signal and asking for the rest after a short
 * answer. The public calls pass ::getrandom as the source. kernelChanceHex draws into a vector and
 * hex-encodes it.
 */
#include "platform/device/KernelChance.h"

#include <sys/random.h>

#include <cerrno>
#include <vector>

#include "platform/text/Hex.h"

namespace platform {

namespace detail {

bool kernelChance(void* bytes, size_t size, ChanceSource source) {
  auto* at = static_cast<unsigned char*>(bytes);
  size_t filled = 0;
  while (filled < size) {
    const ssize_t got = source(at + filled, size - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes would loop forever; more than asked would overrun the buffer.
    if (got <= 0 || static_cast<size_t>(got) > size - filled) return false;
    filled += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace detail

bool kernelChance(void* bytes, size_t size) { return detail::kernelChance(bytes, size, ::getrandom); }

std::optional<std::string> kernelChanceHex(size_t bytes) {
  std::vector<unsigned char> drawn(bytes);
  if (!kernelChance(drawn.data(), drawn.size())) return std::nullopt;
  return hex::lower(drawn.data(), drawn.size());
}

}  // namespace platform
