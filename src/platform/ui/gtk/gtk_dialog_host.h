#pragma once
// Modal dialogs on GTK 3, built from the program's dialog templates: every control at its
// template rectangle (dialog units scaled by the font), group boxes as frames, trackbars as
// scales, drop-down lists as combo boxes, pictures from BITMAP resources. The GTK side only
// forwards the user's actions to the dialog procedure as the notifications it expects:
//   a button, check box or radio button clicked  -> WM_COMMAND (id, BN_CLICKED)
//   an item picked in a list                     -> WM_COMMAND (id, CBN_SELENDOK)
//   a scale moved                                -> WM_HSCROLL with the scroll code: page steps
//                                                   TB_PAGEUP / TB_PAGEDOWN, arrow-key steps
//                                                   and the mouse wheel TB_LINEUP / TB_LINEDOWN,
//                                                   a drag or a click on the trough
//                                                   TB_THUMBTRACK, Home / End TB_TOP / TB_BOTTOM
//   the close box or Escape (from any control,   -> WM_COMMAND (IDCANCEL)
//   a slider being dragged included)
// Controls changed by the program send nothing. '&' in a template text marks a mnemonic, shown
// when Alt is held; a label's or group box's moves to the next control. Tab follows the
// template's order. Message boxes over a dialog have selectable text. While a dialog is open,
// SIGTERM, SIGINT and SIGHUP end every open dialog and message box as Cancel would.

#include "platform/ui/dialog_api.h"

class GtkDialogHost : public DialogHost {
 public:
  // Opens GTK on the display; false when no display can be opened (the host is then unusable).
  bool Start();
  INT_PTR RunModal(int templateId, HWND owner, DLGPROC proc, LPARAM param) override;

 private:
  bool started_ = false;
};

// The process's GTK dialog host, started and installed with SetDialogHost; null without a
// display.
GtkDialogHost* InstallGtkDialogHost();

// For tests: the rectangle of control `id` of a GTK dialog in its window's coordinates, and the
// X window of the dialog (0 when unknown).
bool GtkDialogControlRect(HWND dialog, int id, RECT* rect);
unsigned long GtkDialogXWindow(HWND dialog);
// For tests: the GtkWidget of control `id` (to act on it as a user would), or null.
void* GtkDialogControlWidget(HWND dialog, int id);
