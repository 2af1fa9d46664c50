#include "Utils/DateFormatterUtils.h"

#include <utility>

namespace date_formatter_utils {

platform::intl::DateFormatter dateFormatter() { return platform::intl::DateFormatter(); }

platform::intl::DateFormatter dateFormatterWithFormat(std::string format) {
  return platform::intl::DateFormatter(std::move(format));
}

platform::intl::DateFormatter defaultDateFormatter() { return dateFormatterWithFormat("yyyy-MM-dd HH:mm:ss"); }

}  // namespace date_formatter_utils
