#pragma once

#include <string>

#include "platform/json/JsonModel.h"

// One error of a router reply.
class ErrDetailInfo : public platform::JsonRecord<ErrDetailInfo> {
 public:
  static const platform::ModelClass& classInfo();

  std::string errorCode;
  std::string errorDes;  // the error's description, shown to the user
  std::string pkInfo;
};
