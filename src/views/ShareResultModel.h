#pragma once

#include <cstdint>
#include <memory>

#include "platform/sharing/ShareItem.h"

// The outcome of one share as the share panel reports it: the target's platform number (1 Sina Weibo, 6 QZone,
// 18 e-mail, 19 text message, 22 WeChat chat, 23 WeChat moments, 24 QQ) and the state (1 success, 2 failure,
// 3 cancelled; the sharing service may report others), with what the service said beside them. The e-mail and
// text-message composers report no information or error and always end. Hosts read the type and the state.
struct ShareResultModel {
  int32_t type = 0;
  int32_t state = 0;
  std::shared_ptr<const platform::sharing::ShareStatusInfo> statusInfo;
  std::shared_ptr<const platform::sharing::ShareError> error;
  bool end = false;
};
