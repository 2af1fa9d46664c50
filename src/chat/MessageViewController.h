#pragma once

#include "views/BaseViewController.h"

// The messages tab; the shell makes it by name from the tab table.
class MessageViewController : public BaseViewController {};
