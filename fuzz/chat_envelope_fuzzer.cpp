// Chat envelopes as they arrive from the messaging service and in a room's chat log. A received record is
// written as an envelope again, and that envelope must read.
#include <cstdint>

#include "FuzzProcess.h"
#include "core/chat/ChatMessageEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto& app = velmo_fuzz::process();
  (void)app;
  const std::string_view envelope = velmo_fuzz::text(data, size);
  const DBMessageModel message = ChatMessageEnvelope::messageWithEnvelope(envelope);
  (void)ChatMessageEnvelope::chatLogMessageWithEnvelope(envelope);
  (void)ChatMessageEnvelope::messageWithEnvelope(ChatMessageEnvelope::getFinalMessage(message));
  return 0;
}
