#pragma once

#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace platform::im {

// What a conversation search asks for; every condition must hold. Keys: "objectId" (the conversation id),
// "name", "m" (the member list) and "attr.<key>" (one attribute). A key the service does not know matches
// nothing. A value; any thread.
class ImConversationQuery {
 public:
  enum class Test { EqualTo, ContainsAll };
  struct Condition {
    std::string key;
    Test test = Test::EqualTo;
    Json value;  // for ContainsAll an array
  };

  // The key's value equals `value` (numbers compare by value, so 0 and 0.0 are equal).
  void whereKeyEqualTo(std::string key, Json value);
  // The key's value is a list that holds every one of `values`.
  void whereKeyContainsAllObjectsIn(std::string key, const std::vector<std::string>& values);

  const std::vector<Condition>& conditions() const { return conditions_; }

 private:
  std::vector<Condition> conditions_;
};

}  // namespace platform::im
