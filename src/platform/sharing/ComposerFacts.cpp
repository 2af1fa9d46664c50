/*
 * Returns the ComposerFacts singleton held by the current Process.
 */
#include "platform/sharing/ComposerFacts.h"

#include "platform/runtime/Process.h"

namespace platform::sharing {

ComposerFacts& ComposerFacts::current() { return Process::current().singleton<ComposerFacts>(); }

}  // namespace platform::sharing
