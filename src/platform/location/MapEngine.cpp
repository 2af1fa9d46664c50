/*
 * One engine per Process. Once start succeeds it stays started and later keys are ignored, while a
 * start that failed may be tried again.
 */
#include "platform/location/MapEngine.h"

#include "platform/device/Device.h"
#include "platform/runtime/Process.h"

namespace platform::location {

MapEngine& MapEngine::shared() { return Process::current().singleton<MapEngine>(); }

bool MapEngine::start(std::string_view accessKey) {
  if (!started_) started_ = !accessKey.empty() && Device::current().profile().location.mapEngineStarts;
  return started_;
}

}  // namespace platform::location
