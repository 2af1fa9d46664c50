#pragma once

#include <optional>
#include <string>

#include "core/network/JavaBasicRespondModel.h"
#include "core/session/UserInfoModel.h"
#include "platform/json/JsonModel.h"

// Reply of the token login.
class TokenInfoModel : public platform::JsonRecord<TokenInfoModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> access_token;
  std::optional<std::string> expires_in;
  std::optional<std::string> refresh_token;
  std::optional<std::string> token_type;
};

// Reply of the login request; kept by the session store.
class LoginInfoModel : public platform::JsonRecord<LoginInfoModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> token;
  std::optional<std::string> userId;
  std::optional<UserInfoModel> dbUserInfo;
};

// Reply of the device registration, authorised-certification and exit calls.
class RegistrationIDAndExitModel : public platform::JsonRecord<RegistrationIDAndExitModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> msg;
  std::optional<std::string> registrationid;
};
