// The completions of the messaging service's operations. They run on the main loop of the Process that owns
// the client, after the call that started them has returned; an empty one is not called.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/im/ImError.h"
#include "platform/im/ImMessage.h"

namespace platform::im {

class ImConversation;

using ImBooleanCallback = std::function<void(bool succeeded, const std::optional<ImError>& error)>;
// A conversation, or none with the error (a search may also find none without an error).
using ImConversationCallback =
    std::function<void(std::shared_ptr<ImConversation> conversation, const std::optional<ImError>& error)>;
using ImConversationsCallback = std::function<void(std::vector<std::shared_ptr<ImConversation>> conversations,
                                                   const std::optional<ImError>& error)>;
using ImMessagesCallback = std::function<void(std::vector<ImMessage> messages, const std::optional<ImError>& error)>;

}  // namespace platform::im
