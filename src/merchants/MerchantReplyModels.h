#pragma once

// Registers the reply classes of the merchant, offer and store requests under their names, after those of the
// core services, so that the request table finds them. Safe to call more than once and from any thread.
void registerMerchantReplyModels();
