#pragma once

// Registers the reply classes of the account requests under their names, after those of the
// libraries below, so that the request table finds them. Safe to call more than once and from any thread.
void registerAccountReplyModels();
