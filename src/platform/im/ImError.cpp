/*
 * Builds an error of the service's own domain, with a description picked by its code.
 */
#include "platform/im/ImError.h"

namespace platform::im {

ImError ImError::make(long code) {
  ImError error;
  error.code = code;
  // The domain stays the default, and the code is kept as given even when no case knows it.
  switch (code) {
    case im_error::kNotOpened:
      error.description = "The messaging client is not open.";
      break;
    case im_error::kNotConnected:
      error.description = "The connection to the messaging service is down.";
      break;
    case im_error::kInvalidArgument:
      error.description = "The messaging service refused the request.";
      break;
    case im_error::kConversationNotFound:
      error.description = "The conversation does not exist.";
      break;
    case im_error::kNotMember:
      error.description = "Only members of the conversation may do this.";
      break;
    case im_error::kNotKept:
      error.description = "The messaging service cannot keep this.";
      break;
    case im_error::kMessageTooLarge:
      error.description = "The messaging service takes no message this long.";
      break;
    // Codes without a case of their own share this generic description, kServiceFailure among
    // them.
    default:
      error.description = "The messaging service failed.";
      break;
  }
  return error;
}

}  // namespace platform::im
