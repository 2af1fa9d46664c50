#include "shell/MessageDetailsViewController.h"

void MessageDetailsViewController::messageDetails(const PushInfoModel& message) { pushInfo_ = message; }
