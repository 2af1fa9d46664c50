#pragma once

// Registers the chat side's reply models and screens and those of every library below it, and installs the
// messaging manager for the shell: what the app sets up before it launches.
void setUpChatLibrary();
