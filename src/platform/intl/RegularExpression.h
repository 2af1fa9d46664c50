// Regular expressions in ICU's syntax, matched against whole texts.
#pragma once

#include <memory>
#include <string_view>

namespace platform::intl {

// A compiled pattern. Matching does not change it, so one instance serves any thread.
class RegularExpression {
 public:
  // A pattern ICU cannot compile gives an invalid expression, which matches nothing.
  explicit RegularExpression(std::string_view pattern);
  ~RegularExpression();
  RegularExpression(RegularExpression&& other) noexcept;
  RegularExpression& operator=(RegularExpression&& other) noexcept;

  bool isValid() const { return pattern_ != nullptr; }

  // True when the whole text matches, as the platform's "SELF MATCHES" predicate tests. Ill-formed UTF-8 is
  // read with U+FFFD in place of the bad bytes. A match that would run away on a hostile text counts as none.
  bool matches(std::string_view text) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> pattern_;
};

}  // namespace platform::intl
