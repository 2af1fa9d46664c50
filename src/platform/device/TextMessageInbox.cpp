#include "platform/device/TextMessageInbox.h"

#include <utility>

#include "platform/runtime/Process.h"

namespace platform {

TextMessageInbox& TextMessageInbox::shared() { return Process::current().singleton<TextMessageInbox>(); }

TextMessageInbox::Line TextMessageInbox::line() { return Line(Process::current().mainLoop().handle()); }

bool TextMessageInbox::Line::send(std::string sender, std::string text) const {
  // Taken by the phone's own thread, where its screen is: the sender's thread may be anything.
  return loop_.post([sender = std::move(sender), text = std::move(text)]() mutable {
    TextMessageInbox::shared().receive(std::move(sender), std::move(text));
  });
}

void TextMessageInbox::receive(std::string sender, std::string text) {
  Process& process = Process::current();
  TextMessage message{std::move(sender), std::move(text), process.clock().now()};
  if (messages_.size() >= kMostKept) messages_.erase(messages_.begin());
  messages_.push_back(message);
  process.notificationCenter().post(kMessageDidArrive, {}, std::move(message));
}

std::optional<std::string> TextMessageInbox::offeredCode() const {
  if (messages_.empty()) return std::nullopt;
  const TimePoint now = Process::current().clock().now();
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
    if (now - it->received >= kCodeOfferedFor) return std::nullopt;
    if (auto code = codeInMessage(it->text)) return code;
  }
  return std::nullopt;
}

std::optional<std::string> codeInMessage(std::string_view text) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < text.size();) {
    if (!isDigit(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (end - i >= 4 && end - i <= 8) return std::string(text.substr(i, end - i));
    i = end;
  }
  return std::nullopt;
}

}  // namespace platform
