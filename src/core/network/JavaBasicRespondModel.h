#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/network/ErrDetailInfo.h"
#include "core/network/GetOrderModel.h"
#include "core/network/PushMessageModel.h"
#include "platform/json/JsonModel.h"

// The router reply envelope, and the base of every router reply record.
class JavaBasicRespondModel : public platform::JsonRecord<JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> successCount;
  std::optional<std::string> errorCount;   // above 0 means the call failed
  std::vector<ErrDetailInfo> errInfoList;  // required; empty on success
};

// The router envelope of the seller-subscription and verification-code calls: it repeats the envelope's
// fields rather than deriving from it, and adds the subscription's seller categories.
class JavaRespondModel : public platform::JsonRecord<JavaRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> successCount;
  std::optional<std::string> errorCount;
  std::vector<ErrDetailInfo> errInfoList;
  std::optional<std::string> exception;
  std::vector<GetOrderModel> sellerInfoList;  // required
};

// The router envelope of the nearby-discount push list, likewise repeating the envelope's fields.
class JavaResponedMessageModel : public platform::JsonRecord<JavaResponedMessageModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> successCount;
  std::optional<std::string> errorCount;
  std::vector<ErrDetailInfo> errInfoList;
  std::vector<PushMessageModel> data;  // required
};
