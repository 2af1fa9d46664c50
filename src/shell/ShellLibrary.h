#pragma once

// Registers the shell's screens that others open by class name.
void setUpShellLibrary();
