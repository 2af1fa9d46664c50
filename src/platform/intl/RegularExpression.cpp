#include "platform/intl/RegularExpression.h"

#include <unicode/regex.h>

#include "platform/intl/IcuSupport.h"

namespace platform::intl {
namespace {

// In ICU's time steps, each some thousands of engine operations or about a millisecond: about a second in
// all, far beyond what any pattern of the app needs on a text a person types, while a pathological
// backtracking case still ends.
constexpr int32_t kMatchStepLimit = 1'000;

}  // namespace

struct RegularExpression::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

RegularExpression::RegularExpression(std::string_view pattern) {
  if (!icu_support::fitsIcuLength(pattern.size())) return;
  UErrorCode status = U_ZERO_ERROR;
  UParseError error;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu_support::unicode(pattern), 0, error, status));
  if (U_FAILURE(status) || !compiled) return;
  pattern_ = std::make_unique<Compiled>();
  pattern_->pattern = std::move(compiled);
}

RegularExpression::~RegularExpression() = default;
RegularExpression::RegularExpression(RegularExpression&& other) noexcept = default;
RegularExpression& RegularExpression::operator=(RegularExpression&& other) noexcept = default;

bool RegularExpression::matches(std::string_view text) const {
  if (!pattern_ || !icu_support::fitsIcuLength(text.size())) return false;
  // The matcher keeps a reference to its input, which must outlive it.
  const icu::UnicodeString input = icu_support::unicode(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return false;
  matcher->setTimeLimit(kMatchStepLimit, status);
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

}  // namespace platform::intl
