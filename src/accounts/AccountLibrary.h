#pragma once

// Registers the account side's reply models and screens, and those of the libraries below it. The friends and
// the health screens stand on it and register their own (`setUpFriendLibrary`, `setUpHealthLibrary`).
void setUpAccountLibrary();
