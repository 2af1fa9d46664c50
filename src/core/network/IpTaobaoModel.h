#pragma once

#include <string>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// Reply of the public IP-geolocation service, from which the city lookup takes the city.
class IpTaobaoModel : public platform::JsonRecord<IpTaobaoModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::string code;        // "0" when the lookup succeeded
  platform::JsonAny data;  // the place found; only its "city" is read, and it may lack one
};
