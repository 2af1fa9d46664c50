#pragma once

#include <string>

namespace platform::im {

// The messaging service's own failures.
inline constexpr const char* kImErrorDomain = "ImErrorDomain";

namespace im_error {
inline constexpr long kNotOpened = 4101;        // the client is not open
inline constexpr long kNotConnected = 4102;     // the client's connection is down
inline constexpr long kInvalidArgument = 4103;  // an empty client id, a name that is not text, ...
inline constexpr long kConversationNotFound = 4104;
inline constexpr long kNotMember = 4105;  // the operation is for the conversation's members only
inline constexpr long kServiceFailure = 4106;
inline constexpr long kNotKept = 4107;  // the service's keeper cannot keep the change, which is not made
inline constexpr long kMessageTooLarge = 4108;  // the service takes no message this long; it is not sent
}  // namespace im_error

// A failed operation: domain, code and a description fit to show a person.
struct ImError {
  std::string domain{kImErrorDomain};
  long code = im_error::kServiceFailure;
  std::string description;

  // An error of the service's own domain, described after its code.
  static ImError make(long code);
};

}  // namespace platform::im
