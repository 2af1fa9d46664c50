/*
 * The whole text is converted to UTF-16 before the first call, and `stop` is read after each call,
 * so the unit that sets it is still the last one passed.
 */
#include "Utils/EnumrateCharater.h"

#include "platform/intl/Utf.h"

namespace enumrate_charater {

void enumerateCharaterUsingBlock(std::string_view text,
                                 const std::function<void(char16_t character, bool& stop)>& block) {
  bool stop = false;
  for (char16_t unit : platform::intl::toUtf16(text)) {
    block(unit, stop);
    if (stop) break;
  }
}

}  // namespace enumrate_charater
