#pragma once

#include <string>
#include <string_view>

// A detail screen's title: the kit's strings table "ChatPanelKitString" under `key`, empty when it has none.
std::string xhDisplayDetailTitle(std::string_view key);
