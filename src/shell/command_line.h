#pragma once
// Reads the program's command line (program name included) into a run mode and the window
// handle that followed the switch (0 when none was given).

#include "platform/os/win_api.h"
#include "shell/run_mode.h"

RunMode ParseCommandLine(const char* commandLine, HWND* hostWindow);
