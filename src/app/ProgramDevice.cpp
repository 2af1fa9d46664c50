// The device and its network, pushes and the app's life.
#include <filesystem>
#include <ostream>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "chat/ImSessionManager.h"
#include "devserver/DemoData.h"
#include "platform/camera/Camera.h"
#include "platform/contacts/AddressBook.h"
#include "platform/device/Device.h"
#include "platform/im/ImClient.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MicrophoneSignal.h"
#include "platform/ui/Application.h"

namespace velmo_app {

void Program::network(const std::string& kind) {
  // Only these three exact words are taken; anything else is refused before the profile changes.
  if (kind != "wifi" && kind != "cellular" && kind != "none") {
    fail() << "cannot: say network wifi, cellular or none\n";
    return;
  }
  // For wifi, a network already joined on en0 is kept, and the sample router is filled in only
  // when none is joined. Cellular and none clear every network.
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    if (kind == "wifi") {
      p.reachability = platform::NetworkReachability::WiFi;
      if (p.currentNetworks.empty()) {
        p.currentNetworks["en0"] = {devserver::DemoData::kRouterSsid, devserver::DemoData::kRouterBssid};
      }
    } else {
      p.reachability =
          kind == "cellular" ? platform::NetworkReachability::Cellular : platform::NetworkReachability::None;
      p.currentNetworks.clear();
    }
  });
  // The messaging service is reached over the same network: its connection goes and comes back with it.
  if (messaging_) {
    auto& manager = ImSessionManager::instance();
    for (const std::string& id : {manager.chatClient().clientId(), manager.observeClient().clientId()}) {
      if (id.empty()) continue;
      if (kind == "none") {
        messaging_->dropConnection(id);
      } else {
        messaging_->restoreConnection(id);
      }
    }
  }
  wait(1.0);
  printScreen();
}

void Program::joinWifi(const std::string& ssid, const std::string& bssid) {
  auto& device = platform::Device::current();
  const auto now = device.profile();
  const auto joined = now.currentNetworks.find("en0");
  // True only when already on WiFi and en0 holds a different name pair or none at all. For
  // example, joined to A and asked for B, the link goes to None, waits 0.1 s, then joins B. From
  // cellular, or to the same pair, no drop happens.
  const bool onAnother = now.reachability == platform::NetworkReachability::WiFi &&
                         (joined == now.currentNetworks.end() || joined->second != platform::NetworkInfo{ssid, bssid});
  if (onAnother) {
    // A phone leaves one WiFi before it joins the next: the link drops for a moment, and the app hears the
    // reachability change that tells it to look at the network again.
    device.updateProfile([](platform::DeviceProfile& p) {
      p.reachability = platform::NetworkReachability::None;
      p.currentNetworks.clear();
    });
    wait(0.1);
  }
  // Only en0 is set; any other interface in currentNetworks is left as it was.
  device.updateProfile([&](platform::DeviceProfile& p) {
    p.reachability = platform::NetworkReachability::WiFi;
    p.currentNetworks["en0"] = {ssid, bssid};
  });
  wait(1.0);
  printScreen();
}

void Program::push(const std::string& text) {
  auto payload = platform::parseJson(text);
  // Text that does not parse, or that parses to anything but an object, is refused.
  if (!payload || !payload->is_object()) {
    fail() << "cannot: a push payload is a JSON object\n";
    return;
  }
  // The app keeps only a notice that has all of these (each a text or a number) and drops any other without a
  // word: say which are missing instead of delivering what would come to nothing.
  std::string missing;
  // A key counts only when present with a text or number value. "ID": 9 counts; "ID": null or
  // "ID": [] does not.
  auto given = [](const platform::Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && (it->is_string() || it->is_number());
  };
  for (const char* key : {"ID", "LogoUrl", "MessageTitle"}) {
    // Missing keys are joined with ", " in a fixed order. A payload holding only aps.alert gives
    // "ID, LogoUrl, MessageTitle, Coord".
    if (!given(*payload, key)) missing += std::string(missing.empty() ? "" : ", ") + key;
  }
  const auto aps = payload->find("aps");
  // aps must itself be an object that holds alert; an aps that is a text counts as missing
  // aps.alert.
  if (aps == payload->end() || !aps->is_object() || !given(*aps, "alert")) {
    missing += std::string(missing.empty() ? "" : ", ") + "aps.alert";
  }
  if (!given(*payload, "Coord")) missing += std::string(missing.empty() ? "" : ", ") + "Coord";
  if (!missing.empty()) {
    fail() << "cannot: a notice needs " << missing
           << " (each a text or a number), e.g. push {\"ID\":\"9\",\"LogoUrl\":\"\",\"MessageTitle\":\"新店开业\","
              "\"aps\":{\"alert\":\"到店有礼\"},\"Coord\":\"22.5405,113.9432\"}\n";
    return;
  }
  // The payload reaches the application only when all five keys passed.
  ui::Application::shared().receiveRemoteNotification(*payload);
  wait(0.5);
  printScreen();
}

void Program::microphone(const std::string& source) {
  platform::MicrophoneSource heard;
  // For silence no kind is set; the message below calls every kind but Tone and File silence.
  if (source == "tone") {
    heard.kind = platform::MicrophoneSource::Kind::Tone;
  } else if (source != "silence") {
    if (source.empty()) {
      fail() << "cannot: say mic FILE, mic tone or mic silence\n";
      return;
    }
    // The file is checked before anything is stored, so a refused file leaves the microphone as it
    // was.
    if (const auto problem = platform::media::microphoneFileProblem(source)) {
      // The reason names the file as it was typed.
      fail() << "cannot: " << echo(*problem) << "\n";
      return;
    }
    heard.kind = platform::MicrophoneSource::Kind::File;
    // Stored as an absolute, normalized path, e.g. "sounds/../a.wav" typed in /home/x becomes
    // "/home/x/a.wav"; that form is what the message echoes.
    heard.file = std::filesystem::absolute(source).lexically_normal().string();
  }
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.microphone = heard; });
  out_ << "the microphone hears "
       << (heard.kind == platform::MicrophoneSource::Kind::Tone   ? "a 440 Hz tone at -20 dB"
           : heard.kind == platform::MicrophoneSource::Kind::File ? echo(heard.file)
                                                                  : "silence")
       << " from the next recording on\n";
}

void Program::proximity(const std::string& state) {
  if (state != "near" && state != "far") {
    fail() << "cannot: say proximity near or proximity far\n";
    return;
  }
  // Only the near flag changes. The 0.1 s wait comes before the output route is read, so the route
  // read is the one after the change.
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.proximityNear = state == "near"; });
  wait(0.1);
  const bool earpiece =
      platform::media::AudioSession::sharedInstance().outputRoute() == platform::media::AudioOutputRoute::Receiver;
  out_ << "proximity " << state << ": sound from the " << (earpiece ? "earpiece" : "loudspeaker") << "\n";
}

void Program::contacts(const std::string& answer) {
  if (answer != "allow" && answer != "deny") {
    fail() << "cannot: say contacts allow or contacts deny\n";
    return;
  }
  // The answer applies to every request waiting; the count returned is only used to say that none
  // was waiting.
  const size_t waiting = platform::contacts::AddressBook::current().answerAccessRequest(answer == "allow");
  out_ << "contacts " << answer << ": the address book is " << (answer == "allow" ? "open to" : "closed to")
       << " the app";
  if (waiting == 0) out_ << " (no request was waiting)";
  out_ << "\n";
}

std::filesystem::path Program::deviceFolder() const {
  // The device file given with --device, else the default one.
  return deviceFolderOf(options_.deviceFile.value_or(defaultDeviceFile()));
}

void Program::scan(const std::string& file) {
  if (file.empty()) {
    fail() << "cannot: say scan FILE\n";
    return;
  }
  std::filesystem::path path(file);
  std::error_code error;
  const std::filesystem::path folder = deviceFolder();
  // The name is taken as given first. The device folder is tried only when nothing stands there
  // and the file does exist in the folder, e.g. "qr.png" found only beside the device file. The
  // error_code keeps exists from throwing.
  if (!std::filesystem::exists(path, error) && std::filesystem::exists(folder / file, error)) path = folder / file;
  // Each refusal of the camera gets its own words; only None goes on to wait and print the screen.
  switch (platform::camera::Camera::current().showPicture(path.string())) {
    case platform::camera::ShowPictureError::None:
      break;
    case platform::camera::ShowPictureError::NoCamera:
      fail() << "cannot: the device has no camera\n";
      return;
    case platform::camera::ShowPictureError::Unreadable:
      fail() << "cannot: no readable file " << echo(file) << ", as named or in " << echo(folder.string()) << "\n";
      return;
    case platform::camera::ShowPictureError::TooLarge:
      fail() << "cannot: " << echo(file) << " is too large for a picture\n";
      return;
    case platform::camera::ShowPictureError::NotAPicture:
      fail() << "cannot: " << echo(file) << " is not a PNG, JPEG or GIF picture the camera can take\n";
      return;
  }
  wait(0.5);
  printScreen();
}

}  // namespace velmo_app
