#pragma once

#include <string>

// A screen that can show the product's official web site: the pushed-message page in its official-site mode,
// which the About screen makes by class name ("MessageDetailsViewController") and sets up with this before it
// pushes it. Main thread.
class OfficerWebsiteLoading {
 public:
  virtual ~OfficerWebsiteLoading() = default;
  // Points the screen at the official site; the text is not used.
  virtual void loadOfficerWebsite(const std::string& unused) = 0;
};
