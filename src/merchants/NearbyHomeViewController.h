#pragma once

#include "views/BaseViewController.h"

// A tab root of the merchant side; the shell makes it by name from the tab table.
class NearbyHomeViewController : public BaseViewController {};
