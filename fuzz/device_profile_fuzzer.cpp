// Device profiles as read from the JSON files that describe the phone the app runs as.
#include <cstdint>

#include "FuzzProcess.h"
#include "platform/device/DeviceProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  (void)platform::DeviceProfile::fromJson(velmo_fuzz::text(data, size), &why);
  return 0;
}
