#include "devserver/WorldTime.h"

#include "platform/intl/DateFormatter.h"
#include "platform/runtime/Clock.h"

namespace devserver {

std::string worldTimeNow() {
  // A formatter for each call: the server's threads share none.
  const platform::intl::DateFormatter format("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "Asia/Shanghai");
  return format.stringFromDate(platform::currentWallTime());
}

}  // namespace devserver
