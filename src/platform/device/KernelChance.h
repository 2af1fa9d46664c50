// Chance from the kernel's cryptographic generator (getrandom), for what no one may work out from what came before:
// the phone's mark, identifiers. It needs no generator of a library set up first, which costs a launch millions of
// instructions before it draws a byte.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// Fills `size` bytes at `bytes`: false when the kernel gave fewer (a kernel without the call, a sandbox that refuses
// it), and then no weaker source may stand in for what it would have given. Any thread; it may wait, at a machine's
// first boot only, until the kernel's generator is ready.
bool kernelChance(void* bytes, size_t size);

// `bytes` bytes of the kernel's generator as twice as many lower-case hexadecimal digits; none when the kernel gives
// none.
std::optional<std::string> kernelChanceHex(size_t bytes);

namespace detail {
// The generator's call, as getrandom(2) answers: the count of bytes given (maybe fewer than asked), or -1 with errno.
using ChanceSource = ssize_t (*)(void* buffer, size_t length, unsigned int flags);
// kernelChance with `source` in the kernel's place: a call cut short by a signal (EINTR) is asked again, a short
// answer is followed by a call for the rest, and any other failure, or an answer of nothing, ends in false.
bool kernelChance(void* bytes, size_t size, ChanceSource source);
}  // namespace detail

}  // namespace platform
