// Property lists, XML and binary, as read from the bundle, the container and the settings files. Whatever
// reads is written again in both forms; a binary list the writer made reads back to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "FuzzProcess.h"
#include "platform/plist/BinaryPlistReader.h"
#include "platform/plist/PropertyList.h"

namespace plist = platform::property_list;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = velmo_fuzz::text(data, size);
  (void)plist::readBinary(bytes);
  const auto value = plist::read(bytes);
  if (!value) return 0;

  if (auto xml = plist::write(*value, plist::Format::Xml)) (void)plist::read(*xml);
  const auto binary = plist::write(*value, plist::Format::Binary);
  if (!binary) return 0;
  // Compared as bytes, not values, so that a NaN read back counts as the same.
  const auto again = plist::read(*binary);
  if (!again) std::abort();
  const auto rewritten = plist::write(*again, plist::Format::Binary);
  if (!rewritten || *rewritten != *binary) std::abort();
  return 0;
}
