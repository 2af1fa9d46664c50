#pragma once

// Registers the friend side's reply models and screens, after those of the accounts below it.
void setUpFriendLibrary();
