#pragma once

// Registers the health screens, after those of the libraries below. The health side stands on the merchants'
// floor: it needs neither the accounts nor the friends.
void setUpHealthLibrary();
