/*
 * Reads the main screen's bounds and scale from the current device; with no current process it
 * answers 320 × 568 points at scale 2.
 */
#include "platform/ui/Screen.h"

#include "platform/device/Device.h"
#include "platform/runtime/Process.h"

namespace ui {

Rect Screen::mainBounds() {
  if (platform::Process::currentOrNull() == nullptr) return {0, 0, 320, 568};
  platform::DeviceSize size = platform::Device::current().screenBounds();
  return {0, 0, size.width, size.height};
}

double Screen::mainScale() {
  if (platform::Process::currentOrNull() == nullptr) return 2;
  return platform::Device::current().screenScale();
}

}  // namespace ui
