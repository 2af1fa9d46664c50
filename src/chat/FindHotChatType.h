#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// A category of hot-chat rooms: one tab of the nearby rooms.
class FindHotChatType : public platform::JsonRecord<FindHotChatType> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;    // sent back as the room list's type
  std::optional<std::string> name;  // the tab's label
};
