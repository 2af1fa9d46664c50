/*
 * Makes an unsent message: only the content is set, and id, sender, conversation and time stay
 * empty or zero until the service fills them.
 */
#include "platform/im/ImMessage.h"

#include <utility>

namespace platform::im {

ImMessage ImMessage::messageWithContent(std::string content) {
  ImMessage message;
  message.content = std::move(content);
  return message;
}

}  // namespace platform::im
