// Names of the notifications that cross the app's parts. The object, where there is one, is a boolean or a
// message id.
#pragma once

// Object: YES after a login, NO (or none) after a logout.
inline constexpr const char* kAccountStatusChangedNotification = "kAccountStatusChangedNotification";
