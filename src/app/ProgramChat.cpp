// What a person does on the chat screen shown: sends a text as the input bar's send key does, and opens the
// multimedia menu's photo library or camera, whose picture `pick photo|camera FILE` then chooses.
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "chat/ChatBaseViewController.h"
#include "platform/ui/NavigationController.h"

namespace velmo_app {

namespace {

constexpr const char* kChatUsage = "cannot: say chat send TEXT, chat photo or chat camera\n";
// Past this a line is no person's typing.
constexpr size_t kMaxChatText = 2000;

}  // namespace

void Program::chat(std::istringstream& words) {
  std::string verb;
  words >> verb;
  auto stack = currentStack();
  auto screen = stack ? std::dynamic_pointer_cast<ChatBaseViewController>(stack->topViewController()) : nullptr;
  if (!screen) {
    fail() << "cannot: no chat screen is shown\n";
    return;
  }
  if (verb == "send") {
    const std::string text = rest(words);
    if (text.empty() || text.size() > kMaxChatText) {
      fail() << kChatUsage;
      return;
    }
    screen->didSendMessageWithText(text);
  } else if ((verb == "photo" || verb == "camera") && rest(words).empty()) {
    const long index = verb == "photo" ? 0 : 1;
    const auto& items = screen->shareMenuItems();
    if (static_cast<size_t>(index) >= items.size()) {
      fail() << "cannot: the chat has no multimedia menu yet\n";
      return;
    }
    screen->didSelecteShareMenuItem(*items[static_cast<size_t>(index)], index);
  } else {
    fail() << kChatUsage;
    return;
  }
  wait(1.0);
  printScreen();
}

}  // namespace velmo_app
