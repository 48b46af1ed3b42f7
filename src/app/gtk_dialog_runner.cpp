/*
 * Installs the GTK dialog host, then runs the configuration dialog; without a host the dialog is
 * not run and -1 returned.
 */
#include "app/gtk_dialog_runner.h"

#include <cstdio>

#include "platform/ui/gtk/gtk_dialog_host.h"
#include "shell/config_dialog.h"

int RunGtkConfigurationDialog(CSaverApp& app, HINSTANCE instance, int dialogId, HWND owner) {
  if (!InstallGtkDialogHost()) {
    std::fprintf(stderr, "quellorin: the configuration dialog cannot open the display\n");
    return -1;
  }
  return RunConfigurationDialog(app, instance, dialogId, owner);
}
