/*
 * Own-profile reply: the basic response fields plus the user's profile, which stays empty when the
 * reply leaves it out.
 */
#pragma once

#include <optional>

#include "accounts/SelfInfo.h"
#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// Reply of the own-profile request.
class GetSelfInfoModel : public platform::JsonRecord<GetSelfInfoModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<SelfInfo> userInfo;
  platform::JsonAny bizInfo;  // not read
};
