#pragma once

// The registry is a seam of the views library, which the screens below the shell reach too; this name stays
// for the program that still includes it from here.
#include "views/ScreenRegistry.h"
