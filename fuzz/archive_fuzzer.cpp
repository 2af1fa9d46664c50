// Keyed archives as the app reads them from its container: plain values, the session file's dictionary with
// the user's record in it, the server configuration ("Config.archive") and the last known place. An object
// that reads is archived again and must read back.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "FuzzProcess.h"
#include "core/network/ConfigModel.h"
#include "core/session/LocationModel.h"
#include "core/session/UserInfoModel.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace {

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

template <class T>
void readObject(std::string_view bytes) {
  const std::optional<T> object = KeyedUnarchiver::unarchiveObjectOfClass<T>(bytes);
  if (!object) return;
  const auto archive = KeyedArchiver::archivedDataWithRootObject(*object);
  if (!archive || !KeyedUnarchiver::unarchiveObjectOfClass<T>(*archive)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = velmo_fuzz::text(data, size);
  if (auto value = KeyedUnarchiver::unarchiveObjectWithData(bytes)) {
    const auto archive = KeyedArchiver::archivedDataWithRootObject(*value);
    if (archive && !KeyedUnarchiver::unarchiveObjectWithData(*archive)) std::abort();
  }
  if (auto entries = KeyedUnarchiver::unarchiveDictionaryWithData(bytes)) {
    for (const auto& entry : *entries) {
      if (entry.object) (void)entry.object->decodeAs<UserInfoModel>();
    }
  }
  readObject<UserInfoModel>(bytes);
  readObject<ConfigModel>(bytes);
  readObject<LocationModel>(bytes);
  return 0;
}
