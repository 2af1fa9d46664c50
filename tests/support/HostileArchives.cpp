/*
 * Builds a keyed archive as NSKeyedArchiver lays one out, whose objects double at each level:
 * every list holds the level below twice, so a reader that expands references instead of sharing
 * them makes 2^levels copies of the leaf. The doubled lists sit under a root of the asked class,
 * and the archive is returned as written by the property-list writer.
 */
#include "support/HostileArchives.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/plist/PlistValue.h"
#include "platform/plist/PropertyList.h"

namespace velmo_test {

using platform::PlistValue;

std::string doublingArchive(int levels, const std::string& rootClass, const std::string& field) {
  std::vector<PlistValue> objects{PlistValue("$null"), PlistValue("leaf")};
  auto addClass = [&](const std::string& name) {
    PlistValue description = PlistValue::dictionary();
    description.set("$classname", PlistValue(name));
    description.set("$classes", PlistValue::array({PlistValue(name), PlistValue("NSObject")}));
    objects.push_back(description);
    return PlistValue::uid(objects.size() - 1);
  };
  const PlistValue listClass = addClass("NSArray");
  uint64_t below = 1;
  // With levels 3, the lists go at 3, 4 and 5, each naming the one before twice (3 names the leaf
  // at 1), and `below` ends at 5, which expands to 8 leaves.
  for (int i = 0; i < levels; ++i) {
    PlistValue list = PlistValue::dictionary();
    list.set("NS.objects", PlistValue::array({PlistValue::uid(below), PlistValue::uid(below)}));
    list.set("$class", listClass);
    objects.push_back(list);
    below = objects.size() - 1;
  }
  PlistValue root = PlistValue::dictionary();
  root.set("$class", addClass(rootClass));
  if (rootClass == "NSArray") {
    // The root is then a copy of the top list, appended once more below so that "$top" names it.
    root = objects[below];
  } else if (rootClass == "NSDictionary") {
    objects.push_back(PlistValue(field));
    root.set("NS.keys", PlistValue::array({PlistValue::uid(objects.size() - 1)}));
    root.set("NS.objects", PlistValue::array({PlistValue::uid(below)}));
  } else {
    root.set(field, PlistValue::uid(below));
  }
  objects.push_back(root);
  PlistValue top = PlistValue::dictionary();
  top.set("root", PlistValue::uid(objects.size() - 1));
  PlistValue archive = PlistValue::dictionary();
  archive.set("$archiver", PlistValue("NSKeyedArchiver"));
  archive.set("$version", PlistValue::integer(100000));
  archive.set("$top", top);
  archive.set("$objects", PlistValue::array(std::move(objects)));
  return *platform::property_list::write(archive);
}

}  // namespace velmo_test
