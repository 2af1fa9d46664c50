/*
 * Fetches detail-screen titles from the main bundle's kit strings table.
 */
#include "chatkit/XHDisplayDetailTitles.h"

#include "platform/bundle/Bundle.h"

std::string xhDisplayDetailTitle(std::string_view key) {
  return platform::Bundle::main().localizedString(key, "", "ChatPanelKitString");
}
