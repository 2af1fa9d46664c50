#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/im/ImMessage.h"
#include "platform/json/Json.h"

namespace platform::im {

// A conversation as the in-process service keeps it; its owner reads copies (tests, the app program's demo
// rooms).
struct ImConversationRecord {
  std::string conversationId;
  std::string name;
  std::string creator;               // empty for one the service's owner made
  std::vector<std::string> members;  // in the order they became members
  Json attributes = Json::object();
  std::set<std::string> mutedBy;    // client ids
  std::vector<ImMessage> messages;  // oldest first
};

}  // namespace platform::im
