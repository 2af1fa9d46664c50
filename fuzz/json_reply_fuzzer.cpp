// Server replies read into the reply classes the request table names. The first byte picks a table entry (its
// reply class and whether it is a router reply, which reads the record itself as the envelope), the rest is
// the reply text, read the way a finished request reads it and mapped directly as well.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FuzzProcess.h"
#include "chat/ChatReplyModels.h"
#include "core/network/HttpServiceWrapper.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/json/ModelRegistry.h"
#include "platform/plist/PropertyList.h"

namespace {

struct Entry {
  const platform::ModelClass* cls;
  bool isJavaAPI;
};

// Every distinct (class, kind) the table names, in the table's order of names so that a seed keeps its entry.
std::vector<Entry> tableEntries() {
  registerChatReplyModels();
  const auto table = platform::property_list::readFile(VELMO_SOURCE_DIR "/resources/RequestConfig.plist");
  if (!table || !table->isDictionary()) std::abort();
  std::map<std::pair<std::string, bool>, const platform::ModelClass*> found;
  for (const auto& [type, entry] : table->entries()) {
    const std::string name = entry.stringForKey("returnClass").value_or("");
    if (name.empty()) continue;
    const platform::PlistValue* router = entry.find("isJavaAPI");
    const bool isJavaAPI = router && router->asBool().value_or(false);
    const platform::ModelClass* cls = platform::ModelRegistry::shared().find(name);
    // The request table test holds every named class registered; a gap here is that fault, not an input's.
    if (!cls) std::abort();
    found[{name, isJavaAPI}] = cls;
  }
  std::vector<Entry> entries;
  for (const auto& [key, cls] : found) entries.push_back({cls, key.second});
  if (entries.empty()) std::abort();
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<Entry> entries = tableEntries();
  if (size == 0) return 0;
  const Entry& entry = entries[data[0] % entries.size()];
  const std::string_view reply = velmo_fuzz::text(data + 1, size - 1);

  const ResultModel result =
      HttpServiceWrapper::getResultWithString(reply, entry.cls, "kRequestTypeFuzz", entry.isJavaAPI);
  (void)result;
  if (auto value = platform::parseJson(reply)) {
    // A parsed value writes out and reads back.
    if (!platform::parseJson(platform::dumpJson(*value))) std::abort();
    auto record = entry.cls->map(*value);
    auto moved = entry.cls->map(std::move(*value));
    // Mapping from a copy and from a moved value are the same reading.
    if (static_cast<bool>(record) != static_cast<bool>(moved)) std::abort();
  }
  return 0;
}
