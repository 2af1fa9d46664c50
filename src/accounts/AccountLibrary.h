#pragma once

// Registers the account side's reply models and screens, and those of the libraries below it.
void setUpAccountLibrary();
