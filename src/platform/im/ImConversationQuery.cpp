/*
 * Appends conditions in call order and checks none of them here; matching happens when the service
 * searches.
 */
#include "platform/im/ImConversationQuery.h"

#include <utility>

namespace platform::im {

void ImConversationQuery::whereKeyEqualTo(std::string key, Json value) {
  conditions_.push_back(Condition{std::move(key), Test::EqualTo, std::move(value)});
}

void ImConversationQuery::whereKeyContainsAllObjectsIn(std::string key, const std::vector<std::string>& values) {
  // The strings become a JSON array, the shape a ContainsAll condition carries.
  Json list = Json::array();
  for (const auto& value : values) list.push_back(value);
  conditions_.push_back(Condition{std::move(key), Test::ContainsAll, std::move(list)});
}

}  // namespace platform::im
