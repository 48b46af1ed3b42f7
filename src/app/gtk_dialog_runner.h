#pragma once
// The configuration dialog on GTK: a ConfigurationDialogRunner for SetConfigurationDialogRunner.

#include "platform/os/win_types.h"

class CSaverApp;

// Starts the GTK dialog host and shows dialog `dialogId` with the configuration dialog's
// procedure; the dialog's result (1 OK, 2 Cancel), -1 when GTK cannot open the display.
int RunGtkConfigurationDialog(CSaverApp& app, HINSTANCE instance, int dialogId, HWND owner);
