#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// One voucher the user holds. The keys are capitalised as the app server sends them.
class SingleMyVoucherModel : public platform::JsonRecord<SingleMyVoucherModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> Id;
  std::optional<std::string> UId;     // the user's id
  std::optional<std::string> CodeID;  // with VId, part of the voucher page's address
  std::optional<std::string> UName;
  std::optional<std::string> VId;
  std::optional<std::string> VTitle;
  std::optional<std::string> VContent;
  std::optional<std::string> Created;  // when the user got it
  std::optional<std::string> Updated;
  std::optional<std::string> CStatus;  // use status, read as an integer
  std::optional<std::string> BStatus;
  std::optional<std::string> BId;
  std::optional<std::string> BName;  // the merchant's name
  std::optional<std::string> BLogo;
  // Display values: the screens read "Title", "Denomination", "UseTime", "Remark", "ETime", "IsPast", "vUrl".
  platform::JsonAny vc;
};

// Reply of the voucher list and of using a voucher.
class MyVoucherModel : public platform::JsonRecord<MyVoucherModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<SingleMyVoucherModel> data;  // required
  std::optional<std::string> totalcount;   // all vouchers of the list; the key is all lower case here
};
