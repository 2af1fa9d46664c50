#pragma once

// Registers every reply class of the core services under its name, so that tables and callers that name a
// reply class by text find it. Safe to call more than once and from any thread.
void registerCoreReplyModels();
