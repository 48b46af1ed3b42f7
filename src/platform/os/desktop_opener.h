#pragma once
// Opens an address or document with the desktop's opener (xdg-open), started directly with an
// argument vector: no command interpreter ever sees the text, so nothing in it can change what
// runs. Returns a ShellExecute-style result: above 32 when the opener was started.

#include "platform/os/win_api.h"

HINSTANCE OpenWithDesktop(const char* target);

// The argument vector OpenWithDesktop starts (for tests): empty when the target is refused.
bool DesktopOpenerArguments(const char* target, const char* argv[3]);
