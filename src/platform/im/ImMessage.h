#pragma once

#include <cstdint>
#include <string>

namespace platform::im {

// A plain text message of the messaging service; the app's own envelope travels as its content.
struct ImMessage {
  std::string content;
  // Set by the service when the message is sent.
  std::string messageId;
  // The id of the client that sent it, as the service knows that client: unlike anything written inside the
  // content, a sender cannot claim another id here.
  std::string clientId;
  std::string conversationId;
  int64_t sendTimestamp = 0;  // milliseconds since 1970, the service's time of sending

  // A new message to send, made from its text.
  static ImMessage messageWithContent(std::string content);
};

}  // namespace platform::im
