/*
 * Hands out the current Process's single Appearance from its singleton store.
 */
#include "platform/ui/Appearance.h"

#include "platform/runtime/Process.h"

namespace ui {

Appearance& Appearance::shared() { return platform::Process::current().singleton<Appearance>(); }

}  // namespace ui
