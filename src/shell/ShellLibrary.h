#pragma once

// Registers the shell's screens that others open by class name, and installs the application delegate
// as the views' application services.
void setUpShellLibrary();
