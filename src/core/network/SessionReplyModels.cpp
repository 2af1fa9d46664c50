/*
 * Builds the field tables that the JSON model layer uses to map the three session reply records.
 * Each table is built once, on the first call, into a function-local static and then returned by
 * reference. Every field is declared Optional, to match its std::optional member. The login
 * record's table also names JavaBasicRespondModel, the record's declared base, so its envelope
 * fields are described too.
 */
#include "core/network/SessionReplyModels.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& TokenInfoModel::classInfo() {
  static const auto cls = platform::describeClass<TokenInfoModel>(
      "TokenInfoModel",
      {VELMO_FIELD(TokenInfoModel, access_token, Optional), VELMO_FIELD(TokenInfoModel, expires_in, Optional),
       VELMO_FIELD(TokenInfoModel, refresh_token, Optional), VELMO_FIELD(TokenInfoModel, token_type, Optional)});
  return cls;
}

const platform::ModelClass& LoginInfoModel::classInfo() {
  // The base named here is the one the record's JsonRecord declaration names; the two have to
  // agree.
  static const auto cls = platform::describeClass<LoginInfoModel, JavaBasicRespondModel>(
      "LoginInfoModel", {VELMO_FIELD(LoginInfoModel, token, Optional), VELMO_FIELD(LoginInfoModel, userId, Optional),
                         VELMO_FIELD(LoginInfoModel, dbUserInfo, Optional)});
  return cls;
}

const platform::ModelClass& RegistrationIDAndExitModel::classInfo() {
  static const auto cls = platform::describeClass<RegistrationIDAndExitModel>(
      "RegistrationIDAndExitModel", {VELMO_FIELD(RegistrationIDAndExitModel, msg, Optional),
                                     VELMO_FIELD(RegistrationIDAndExitModel, registrationid, Optional)});
  return cls;
}
