#pragma once

// Registers the reply classes of the chat requests under their names, after those of every library below, so
// that calling it makes every reply class that the request table names findable. Safe to call more than once
// and from any thread.
void registerChatReplyModels();
