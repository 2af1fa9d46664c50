// Writes the seeds that the repository keeps no file of, made by the app's own writers so that they are the
// shapes the app reads back: keyed archives (plain values, the session dictionary with the user's record, the
// server configuration, the last known place), binary forms of the bundle's property lists, a JPEG, voice
// files in WAV and AMR, and router calls to the development server signed as the app signs them.
//
// Usage: velmo_fuzz_seeds CORPUS_DIR   (writes CORPUS_DIR/archive_fuzzer, plist_fuzzer, image_fuzzer,
// voice_fuzzer, devserver_request_fuzzer)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzProcess.h"
#include "core/chat/VoiceConverter.h"
#include "core/network/ConfigModel.h"
#include "core/network/RequestSignature.h"
#include "core/session/LocationModel.h"
#include "core/session/UserInfoModel.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/json/Json.h"
#include "platform/net/FormBody.h"
#include "platform/plist/PropertyList.h"
#include "platform/settings/Settings.h"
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

std::string littleEndian(uint32_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A tenth of a second of a voice-like tone as a recording would hold it, one with a padded extra chunk before
// its samples, and the AMR files the converter makes of them.
void voices(const fs::path& dir) {
  std::string samples;
  for (int i = 0; i < 800; ++i) {
    const double t = i / 8000.0;
    const double value = std::sin(2 * 3.14159265 * 150 * t) + 0.5 * std::sin(2 * 3.14159265 * 300 * t);
    samples += littleEndian(static_cast<uint16_t>(static_cast<int16_t>(5000 * value)), 2);
  }
  const std::string format = "fmt " + littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(1, 2) +
                             littleEndian(8000, 4) + littleEndian(16000, 4) + littleEndian(2, 2) + littleEndian(16, 2);
  const std::string data = "data" + littleEndian(static_cast<uint32_t>(samples.size()), 4) + samples;
  const std::string extra = "LIST" + littleEndian(3, 4) + "abc" + std::string(1, '\0');
  const std::string plain = "RIFF" + littleEndian(static_cast<uint32_t>(4 + format.size() + data.size()), 4) + "WAVE";
  put(dir, "voice.wav", plain + format + data);
  put(dir, "voice-extra-chunk.wav", plain + format + extra + data);
  for (const char* name : {"voice.wav", "voice-extra-chunk.wav"}) {
    const fs::path wav = dir / (std::string("made-") + name);
    fs::path amr = wav;
    amr.replace_extension(".amr");
    if (ConvertWavToAmrNb(wav.c_str(), amr.c_str(), 1, 16) != 5) put(dir, amr.filename().string(), std::nullopt);
    ++written;
  }
}

// Router calls as the app sends them to the development server: form bodies signed with the bundle's secret, the
// server named as "127.0.0.1:PORT" (the target gives it its port).
void serverRequests(const fs::path& dir) {
  const auto& settings = platform::Settings::shared();
  const auto router = [&settings](const char* method, platform::Json fields) {
    fields["appKey"] = settings.value("API_APP_KEY");
    fields["method"] = method;
    fields["sign"] = request_signature::sign(fields, settings.value("ROUTER_SIGNING_SECRET"));
    platform::net::FormBody form;
    for (const auto& [name, value] : fields.items()) form.add(name, value.get<std::string>());
    const std::string body = form.encode();
    return "POST /forward/api/rest/router HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  put(dir, "login.http", router("tarka.velmo.user.login", {{"phone", "13800000000"}, {"password", "velmo2026"}}));
  put(dir, "code.http",
      router("tarka.velmo.sms.code.send", {{"userPhone", "13700000001"}, {"type", "1"}, {"areaNo", "86"}}));
  put(dir, "profile.http", router("tarka.velmo.user.info.get", platform::Json::object()));
  put(dir, "room-log.http", router("tarka.velmo.chat.log.get", {{"convId", "room-1"}, {"count", "20"}}));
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
  voices(corpus / "voice_fuzzer");
  serverRequests(corpus / "devserver_request_fuzzer");
  std::printf("velmo_fuzz_seeds: %d seeds\n", written);
  return 0;
}
