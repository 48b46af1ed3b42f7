#pragma once
// Dialog controls: the operations the configuration dialog performs on its controls (check,
// enable, show, set text, trackbar range, position and page size, combo-box items and
// selection), reached by the dialog window and a control id, and the notifications it receives
// (WM_INITDIALOG, WM_COMMAND from a control id, WM_HSCROLL with a trackbar scroll code).
//
// A dialog back end (the GTK dialog, or the tests' fake) implements DialogControls and registers
// it; the registration gives the dialog window handle the dialog code works with. Modal dialogs
// are made from a template id by the installed DialogHost (DialogBoxParamA).

#include <cstdint>

#include "platform/os/win_api.h"

using INT_PTR = std::intptr_t;
// A dialog procedure: TRUE when it handled the message.
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Button states.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Trackbar messages and scroll codes (the low word of WM_HSCROLL's wParam).
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_SETPOS = WM_USER + 5;        // wParam redraw, lParam position
constexpr UINT TBM_SETRANGE = WM_USER + 6;      // wParam redraw, lParam MakeLParam(low, high)
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;  // lParam size
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// Combo-box messages and the selection notification (the high word of WM_COMMAND's wParam).
constexpr UINT CB_ADDSTRING = 0x0143;  // lParam text; returns the new index
constexpr UINT CB_GETCURSEL = 0x0147;  // CB_ERR for none
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;    // wParam index, -1 clears
constexpr UINT CB_GETITEMDATA = 0x0150;  // wParam index; CB_ERR for no such item
constexpr UINT CB_SETITEMDATA = 0x0151;  // wParam index, lParam data
constexpr LRESULT CB_ERR = -1;
constexpr WORD BN_CLICKED = 0;
constexpr WORD CBN_SELENDOK = 9;

// IDOK (1) and IDCANCEL (2), the buttons every dialog shares, come from win_api.h.

constexpr WPARAM MakeWParam(WORD low, WORD high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr LPARAM MakeLParam(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(low) |
                             (static_cast<std::uint32_t>(high) << 16));
}
constexpr WORD LowWord(WPARAM w) { return static_cast<WORD>(w & 0xFFFF); }
constexpr WORD HighWord(WPARAM w) { return static_cast<WORD>((w >> 16) & 0xFFFF); }

class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual void SetTitle(const char* text) = 0;
  // Setting a box from the program never sends a notification.
  virtual void SetCheck(int id, bool checked) = 0;
  virtual bool IsChecked(int id) = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual void Show(int id, bool visible) = 0;
  virtual void SetText(int id, const char* text) = 0;
  virtual void SetTrackbarRange(int id, int low, int high) = 0;
  virtual void SetTrackbarPos(int id, int position) = 0;  // clamped to the range
  virtual void SetTrackbarPageSize(int id, int size) = 0;
  virtual int TrackbarPos(int id) = 0;
  virtual void ResetCombo(int id) = 0;
  virtual int AddComboItem(int id,
                           const char* text) = 0;  // the new item's index, CB_ERR on failure
  virtual void SetComboItemData(int id, int item, LPARAM data) = 0;
  virtual LPARAM ComboItemData(int id, int item) = 0;    // CB_ERR for no such item
  virtual void SetComboSelection(int id, int item) = 0;  // -1 (or no such item) clears it
  virtual int ComboSelection(int id) = 0;                // -1 for none
  // Ends the dialog's modal loop with `result`.
  virtual void End(INT_PTR result) = 0;
  // A modal message box over the dialog with an OK button, whose text the user can select and
  // copy; MB_ICONERROR, MB_ICONWARNING or MB_ICONINFORMATION in `type` pick its kind. IDOK.
  virtual int MessageBox(const char* text, const char* caption, UINT type) = 0;
};

// The handle the dialog code sees for `controls` (registered until UnregisterDialog), and back.
HWND RegisterDialog(DialogControls* controls);
void UnregisterDialog(HWND dialog);
DialogControls* DialogControlsOf(HWND dialog);  // null for a handle that is not a dialog

// The dialog procedure's view: each call does nothing (and reports failure) on a handle that is
// not a registered dialog.
BOOL CheckDlgButton(HWND dialog, int id, UINT state);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL EnableDlgItem(HWND dialog, int id, BOOL enable);
BOOL ShowDlgItem(HWND dialog, int id, BOOL show);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
BOOL SetDialogTitleA(HWND dialog, LPCSTR text);
// The trackbar (TBM_*) and combo-box (CB_*) messages above; 0 for any other message.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
// A message box over a registered dialog (its own back end's); over anything else MessageBoxA.
int DialogMessageBoxA(HWND dialog, LPCSTR text, LPCSTR caption, UINT type);

// What makes modal dialogs from template ids: the GTK back end, or the tests' fake.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Builds dialog `templateId` over `owner` (a dialog handle or null), sends WM_INITDIALOG with
  // `param` to `proc`, forwards the user's actions to `proc` until it ends the dialog, and
  // returns the value given to EndDialog; -1 when the dialog could not be made.
  virtual INT_PTR RunModal(int templateId, HWND owner, DLGPROC proc, LPARAM param) = 0;
};
// Installs the host DialogBoxParamA uses (null removes it). The caller keeps ownership.
void SetDialogHost(DialogHost* host);
DialogHost* CurrentDialogHost();

// Shows dialog `templateId` modally; -1 without a host.
INT_PTR DialogBoxParamA(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM param);
