// Writes the seeds that the repository keeps no file of, made by the app's own writers so that they are the
// shapes the app reads back: keyed archives (plain values, the session dictionary with the user's record, the
// server configuration, the last known place), binary forms of the bundle's property lists, and a JPEG.
//
// Usage: velmo_fuzz_seeds CORPUS_DIR   (writes CORPUS_DIR/archive_fuzzer, plist_fuzzer, image_fuzzer)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzProcess.h"
#include "core/network/ConfigModel.h"
#include "core/session/LocationModel.h"
#include "core/session/UserInfoModel.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/plist/PropertyList.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"

namespace fs = std::filesystem;
using platform::KeyedArchiver;
using platform::PlistValue;

namespace {

int written = 0;

void put(const fs::path& dir, const std::string& name, const std::optional<std::string>& bytes) {
  if (!bytes) {
    std::fprintf(stderr, "velmo_fuzz_seeds: could not make %s\n", name.c_str());
    std::exit(1);
  }
  fs::create_directories(dir);
  std::ofstream(dir / ("made-" + name), std::ios::binary | std::ios::trunc) << *bytes;
  ++written;
}

void archives(const fs::path& dir) {
  UserInfoModel user;
  user.id = "10001";
  user.phone = "13800138000";
  user.nickName = "小明";
  user.longitude = "113.9432";
  user.latitude = "22.5405";
  put(dir, "user.archive", KeyedArchiver::archivedDataWithRootObject(user));
  put(dir, "Config.archive", KeyedArchiver::archivedDataWithRootObject(ConfigModel::defaults()));
  LocationModel place;
  place.city = "深圳市";
  place.address = "科苑路15号";
  place.longitude = 113.9432;
  place.latitude = 22.5405;
  put(dir, "location.archive", KeyedArchiver::archivedDataWithRootObject(place));
  put(dir, "session.archive",
      KeyedArchiver::archivedDataWithRootDictionary({{"userInfo", {}, &user},
                                                     {"token", PlistValue("t-5e1a7c02"), nullptr},
                                                     {"loginName", PlistValue("13800138000"), nullptr}}));

  PlistValue nested = PlistValue::dictionary();
  nested.set("count", PlistValue::integer(-7));
  nested.set("ratio", PlistValue::real(0.25));
  nested.set("on", PlistValue::boolean(true));
  nested.set("bytes", PlistValue::data(std::string("\0\x01\xff", 3)));
  nested.set("when", PlistValue::date(platform::WallTime{}));
  nested.set("list", PlistValue::array({PlistValue("a"), PlistValue("中文"), PlistValue::array()}));
  put(dir, "values.archive", KeyedArchiver::archivedDataWithRootObject(nested));
  put(dir, "text.archive", KeyedArchiver::archivedDataWithRootObject(PlistValue("hello")));
}

void binaryPlists(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(fs::path(VELMO_SOURCE_DIR) / "resources")) {
    if (entry.path().extension() != ".plist") continue;
    // The large area list would only slow every run down; the others show the shapes.
    if (fs::file_size(entry.path()) > 64 * 1024) continue;
    const auto value = platform::property_list::readFile(entry.path().string());
    if (!value) continue;
    put(dir, entry.path().stem().string() + ".bplist",
        platform::property_list::write(*value, platform::property_list::Format::Binary));
  }
}

void pictures(const fs::path& dir) {
  const auto image = ui::Image::withContentsOfFile(VELMO_SOURCE_DIR "/resources/images/icon_quan.png");
  if (!image) put(dir, "icon_quan.jpg", std::nullopt);
  put(dir, "icon_quan.jpg", ui::jpegRepresentation(*image, 0.5));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  auto& app = velmo_fuzz::process();
  (void)app;
  const fs::path corpus = argv[1];
  archives(corpus / "archive_fuzzer");
  binaryPlists(corpus / "plist_fuzzer");
  pictures(corpus / "image_fuzzer");
  std::printf("velmo_fuzz_seeds: %d seeds\n", written);
  return 0;
}
