#pragma once
// The program's entry once the platform back ends are installed, and the seed of the C library
// generator the scene's loader uses.

#include "platform/os/win_api.h"

// Start-up and run of the one application object; returns 1 when a message box said the run
// could not start (no Direct3D, no device), 0 otherwise.
int SaverMain(HINSTANCE instance);

// The seed for srand: the calendar time, unless a fixed one was set for a repeatable run.
unsigned SaverRandomSeed();
void SetFixedRandomSeed(unsigned seed);
void ClearFixedRandomSeed();
