#pragma once

#include "views/ShareResultModel.h"

// What the share panel tells the screen that shows it: the outcome of each share, on the main thread.
class CustomShareViewDelegate {
 public:
  virtual ~CustomShareViewDelegate() = default;
  virtual void sharedResult(const ShareResultModel& /*result*/) {}
};
