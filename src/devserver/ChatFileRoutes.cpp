// The chat's files: photos and voice messages the app uploads (a multipart router call; the bytes are kept as files
// of the server's own, ChatFileStore, and the answer is their address), served back by that address, and the demo
// chat log's voice message "hello.amr", made once from a tone with the app's own voice converter.
#include <httplib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>
#include <utility>

#include "core/chat/VoiceConverter.h"
#include "devserver/DevServerState.h"
#include "platform/device/UUID.h"
#include "platform/fs/FileManager.h"

namespace devserver {

namespace {

constexpr const char* kChatUploadMethod = "tarka.velmo.chat.file.upload";
// Any name of the characters kept names are made of: which of them name a kept file is the store's rule alone
// (ChatFileStore), the same where a file is kept, where a launch takes it back and here.
constexpr const char* kChatFileNamePattern = R"(/files/chat/([A-Za-z0-9_-]+)\.(png|jpg|amr))";

void appendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Four seconds of a 440 Hz tone as an 8 kHz 16-bit mono WAV file, the recorder's own format.
std::string demoToneWav() {
  constexpr uint32_t kRate = 8000;
  constexpr uint32_t kSamples = kRate * 4;
  std::string wav = "RIFF";
  appendLittleEndian(wav, 36 + kSamples * 2, 4);
  wav += "WAVEfmt ";
  appendLittleEndian(wav, 16, 4);
  appendLittleEndian(wav, 1, 2);
  appendLittleEndian(wav, 1, 2);
  appendLittleEndian(wav, kRate, 4);
  appendLittleEndian(wav, kRate * 2, 4);
  appendLittleEndian(wav, 2, 2);
  appendLittleEndian(wav, 16, 2);
  wav += "data";
  appendLittleEndian(wav, kSamples * 2, 4);
  for (uint32_t i = 0; i < kSamples; ++i) {
    const double level = 3000 * std::sin(2 * std::numbers::pi * 440 * i / kRate);
    appendLittleEndian(wav, static_cast<uint32_t>(static_cast<int16_t>(std::lround(level))), 2);
  }
  return wav;
}

// The demo voice message, converted through files of its own in the system's temporary folder.
std::string makeDemoVoice() {
  std::error_code ec;
  const auto folder = std::filesystem::temp_directory_path(ec) / ("velmo-devserver-" + platform::makeUUIDString());
  if (ec || !platform::fs::createDirectories(folder)) return {};
  const auto wav = folder / "hello.wav";
  const auto amr = folder / "hello.amr";
  std::string bytes;
  if (platform::fs::writeFileAtomically(wav, demoToneWav()) &&
      VoiceConverter::wavToAmr(wav.string(), amr.string()) == 0) {
    bytes = platform::fs::readFile(amr).value_or("");
  }
  platform::fs::removeItem(folder);
  return bytes;
}

const char* mediaTypeOf(const std::string& extension) {
  if (extension == "png") return "image/png";
  if (extension == "jpg") return "image/jpeg";
  return "audio/amr";
}

}  // namespace

std::optional<platform::Json> answerChatFiles(ServerState& state, const httplib::Request& request,
                                              const std::string& method) {
  if (method != kChatUploadMethod) return std::nullopt;
  const auto phone = tokenOwner(state, request);
  if (!phone) return routerFailure("TOKEN_INVALID", "请先登录");
  auto part = request.files.find("file");
  if (part == request.files.end() || part->second.content.empty()) {
    return routerFailure("PARAM_MISSING", "缺少文件");
  }
  const std::string& bytes = part->second.content;
  if (bytes.size() > kMaxChatFileBytes) return routerFailure("FILE_TOO_LARGE", "文件过大");
  if (chatFileKind(bytes).empty()) return routerFailure("FILE_FORMAT", "文件格式不支持");
  std::string owner;
  {
    std::lock_guard lock(state.mutex);
    const platform::Json* account = accountWithPhone(state.world, *phone);
    if (!account) return routerFailure("TOKEN_INVALID", "请先登录");
    owner = fieldText(*account, "userId");
  }
  // Without a data directory the files live in a folder of the server's own until it is gone.
  if (!state.chatFiles.hasFolder()) {
    const auto folder = filesFolder(state);
    if (!folder) return routerFailure("FILE_SAVE", "文件保存失败");
    state.chatFiles.useFolder(*folder / kChatFilesFolder, false);
  }
  // The server names what it keeps, by chance: the client's file name never reaches a path or an address, and no
  // one finds another's file by counting.
  const auto kept = state.chatFiles.keep(owner, bytes);
  if (kept.name.empty()) return routerFailure("FILE_LIMIT", kept.refusal);
  return routerSuccess({{"url", state.baseUrl + "/files/chat/" + kept.name}});
}

void addChatFileRoutes(RouteTable& server, ServerState& state) {
  // What an earlier run kept is served again, so that the photos and voices of kept chats still open.
  if (!state.dataDirectory.empty()) state.chatFiles.useFolder(state.dataDirectory / kChatFilesFolder, true);
  server.Get(kChatFileNamePattern, [&state](const httplib::Request& request, httplib::Response& response) {
    const std::string stem = request.matches[1].str();
    const std::string extension = request.matches[2].str();
    const std::string name = stem + "." + extension;
    // Sent from its file: a chat file may be a few megabytes, and as many clients as like may ask for it.
    if (auto kept = state.chatFiles.open(name)) {
      if (!std::move(*kept).answer(response, mediaTypeOf(extension))) response.status = 500;
      return;
    }
    std::string bytes;
    if (name == "hello.amr") {
      static const std::string demoVoice = makeDemoVoice();
      bytes = demoVoice;
    }
    if (bytes.empty() && extension == "png") bytes = drawnPicture(stem);
    if (bytes.empty()) {
      response.status = 404;
      return;
    }
    response.set_header("Content-Type", mediaTypeOf(extension));
    response.body = std::move(bytes);
  });
}

}  // namespace devserver
