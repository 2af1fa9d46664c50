#include "platform/device/TextMessageInbox.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/runtime/Process.h"

namespace platform {

TextMessageInbox& TextMessageInbox::shared() { return Process::current().singleton<TextMessageInbox>(); }

TextMessageInbox::Line TextMessageInbox::line() { return Line(Process::current().mainLoop().handle()); }

// What a line has sent that the phone's thread has not taken yet, and whether a task to take it is on its way.
struct TextMessageInbox::Line::Waiting {
  std::mutex lock;
  std::deque<std::pair<std::string, std::string>> messages;
  bool taking = false;
};

TextMessageInbox::Line::Line(LoopHandle loop) : loop_(std::move(loop)), waiting_(std::make_shared<Waiting>()) {}

bool TextMessageInbox::Line::send(std::string sender, std::string text) const {
  if (!waiting_) return false;
  {
    const std::lock_guard<std::mutex> hold(waiting_->lock);
    waiting_->messages.emplace_back(std::move(sender), std::move(text));
    // A flood of codes asked by some local client must not grow the phone's queue: the inbox would keep only the
    // newest anyway, so the oldest waiting go first.
    if (waiting_->messages.size() > kMostKept) waiting_->messages.pop_front();
    if (waiting_->taking) return loop_.isAlive();
    waiting_->taking = true;
  }
  // Taken by the phone's own thread, where its screen is: the sender's thread may be anything.
  return loop_.post([waiting = waiting_] {
    std::deque<std::pair<std::string, std::string>> arrived;
    {
      const std::lock_guard<std::mutex> hold(waiting->lock);
      arrived.swap(waiting->messages);
      waiting->taking = false;
    }
    for (auto& [sender, text] : arrived) TextMessageInbox::shared().receive(std::move(sender), std::move(text));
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
