#pragma once

// Registers the merchant side's reply models and screens, and those of the libraries below it.
void setUpMerchantLibrary();
