#include "core/network/ServerAction.h"

#include "platform/bundle/Bundle.h"
#include "platform/runtime/Process.h"

ServerAction& ServerAction::shareInstant() { return platform::Process::current().singleton<ServerAction>(); }

ServerAction::ServerAction() {
  // A missing or damaged table leaves every piece empty; addresses are then built from the words alone.
  auto table = platform::Bundle::main().propertyListResource("ServerAction");
  table_ = table && table->isDictionary() ? std::move(*table) : platform::PlistValue::dictionary();
}

std::optional<std::string> ServerAction::objectForKey(std::string_view action) const {
  return table_.stringForKey(action);
}
