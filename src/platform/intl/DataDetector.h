// Finds links, phone numbers and dates in a text, as the phone's data detector does for message bubbles. The
// patterns are ICU regular expressions over the whole text; matches never overlap (a link wins over a phone
// number inside it, a phone number over a date) and come in the order of the text. Outside text is bounded:
// each pattern's search has a time limit and at most kMaxMatches results are kept.
// A detector does not change once made, so one instance serves any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::intl {

// The checking types of the platform's result kinds, which callers combine into a mask.
enum DataDetectorType : unsigned long {
  DataDetectorTypeDate = 8,
  DataDetectorTypeLink = 32,
  DataDetectorTypePhoneNumber = 2048,
};

struct DataDetectorMatch {
  DataDetectorType type = DataDetectorTypeLink;
  // Byte range in the UTF-8 text.
  size_t location = 0;
  size_t length = 0;
  // For a link, its address (a text without a scheme gets "http://"); for a phone number, the number as
  // written; for a date, the matched text.
  std::string value;
};

class DataDetector {
 public:
  static constexpr size_t kMaxMatches = 256;

  // Detects the types in `types` (a mask of DataDetectorType); unknown bits are ignored.
  explicit DataDetector(unsigned long types);
  ~DataDetector();
  DataDetector(DataDetector&&) noexcept;
  DataDetector& operator=(DataDetector&&) noexcept;

  unsigned long types() const { return types_; }
  // Ill-formed UTF-8 is read with U+FFFD in place of the bad bytes; ranges still point into `text`.
  std::vector<DataDetectorMatch> matchesInString(std::string_view text) const;

 private:
  struct Patterns;
  unsigned long types_;
  std::unique_ptr<Patterns> patterns_;
};

}  // namespace platform::intl
