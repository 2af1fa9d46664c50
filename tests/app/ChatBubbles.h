// What a chat screen's text shows of the person's own text bubbles: whether one shows, and with the failed mark
// beside it or not.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace velmo_test {

// The lines that follow each label line showing exactly `text`, in the screen's order.
inline std::vector<std::string> linesAfterLabel(const std::string& screen, const std::string& text) {
  std::vector<std::string> following;
  std::istringstream lines(screen);
  bool after = false;
  for (std::string line; std::getline(lines, line);) {
    if (after) following.push_back(line);
    after = line.find("Label (") != std::string::npos && line.find("\"" + text + "\"") != std::string::npos;
  }
  if (after) following.emplace_back();
  return following;
}

// A bubble with the text and the failed mark beside it.
inline bool showsFailed(const std::string& screen, const std::string& text) {
  for (const auto& next : linesAfterLabel(screen, text)) {
    if (next.find("[icon_send_fail]") != std::string::npos) return true;
  }
  return false;
}

// A bubble with the text and no failed mark: what a person takes for a message that went out.
inline bool showsSent(const std::string& screen, const std::string& text) {
  for (const auto& next : linesAfterLabel(screen, text)) {
    if (next.find("[icon_send_fail]") == std::string::npos) return true;
  }
  return false;
}

// The commands that open the demo account's single chat with 李雷 from the merchant's room, as a person finds him
// among its 最近活跃成员.
inline const std::vector<std::string>& toLiLeisChatThroughTheRoom() {
  static const std::vector<std::string> lines = {
      "tap 商家", "tap #business.chat", "wait 3", "tap #chatRoom.option", "tap 最近活跃成员",
      "wait 2",   "tap 李雷",           "wait 2", "tap #friendInfo.send", "wait 2"};
  return lines;
}

}  // namespace velmo_test
