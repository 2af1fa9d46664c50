#pragma once

#include "views/BaseViewController.h"

// The own page, a tab root; the shell makes it by name from the tab table.
class UserHomePageViewController : public BaseViewController {};
