/*
 * Each Process supplies its one Pasteboard from its singleton store.
 */
#include "platform/ui/Pasteboard.h"

#include "platform/runtime/Process.h"

namespace ui {

Pasteboard& Pasteboard::general() { return platform::Process::current().singleton<Pasteboard>(); }

}  // namespace ui
