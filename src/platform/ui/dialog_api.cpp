// The registered dialogs and the free functions the dialog code calls on them: each resolves the
// handle to its control set and forwards; an unknown handle does nothing.

#include "platform/ui/dialog_api.h"

#include <cstdint>
#include <map>

namespace {

// Dialog handles live in a range of their own, apart from the os host's window handles.
constexpr std::uintptr_t kFirstDialogHandle = 0x0D1A0001;

// Built on first call, so a registration made during another file's static initialisation still
// finds a constructed map. The map holds plain pointers and deletes none of them: a control set
// must stay alive until its handle is unregistered.
std::map<HWND, DialogControls*>& Dialogs() {
  static std::map<HWND, DialogControls*> dialogs;
  return dialogs;
}
// Only ever counts up, so the handle of an unregistered dialog is not handed out again and a stale
// one resolves to null instead of to a newer dialog.
std::uintptr_t g_nextHandle = kFirstDialogHandle;
DialogHost* g_dialogHost = nullptr;

}  // namespace

HWND RegisterDialog(DialogControls* controls) {
  if (!controls) return nullptr;
  // The handle is a number dressed as a pointer (0x0D1A0001, then 0x0D1A0002) and must never be
  // dereferenced. Registering the same controls twice yields two independent handles.
  HWND handle = reinterpret_cast<HWND>(g_nextHandle++);
  Dialogs()[handle] = controls;
  return handle;
}

// Erasing an absent key is a no-op, so a second call with the same handle is harmless.
void UnregisterDialog(HWND dialog) { Dialogs().erase(dialog); }

DialogControls* DialogControlsOf(HWND dialog) {
  auto found = Dialogs().find(dialog);
  return found == Dialogs().end() ? nullptr : found->second;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT state) {
  DialogControls* controls = DialogControlsOf(dialog);
  if (!controls) return FALSE;
  // Any state other than BST_CHECKED clears the box.
  controls->SetCheck(id, state == BST_CHECKED);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  DialogControls* controls = DialogControlsOf(dialog);
  // && binds tighter than ?:, so an unknown handle reads as unchecked and IsChecked is never
  // called through null.
  return controls && controls->IsChecked(id) ? BST_CHECKED : BST_UNCHECKED;
}

BOOL EnableDlgItem(HWND dialog, int id, BOOL enable) {
  DialogControls* controls = DialogControlsOf(dialog);
  if (!controls) return FALSE;
  controls->Enable(id, enable != FALSE);
  return TRUE;
}

BOOL ShowDlgItem(HWND dialog, int id, BOOL show) {
  DialogControls* controls = DialogControlsOf(dialog);
  if (!controls) return FALSE;
  controls->Show(id, show != FALSE);
  return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  DialogControls* controls = DialogControlsOf(dialog);
  if (!controls) return FALSE;
  controls->SetText(id, text ? text : "");
  return TRUE;
}

BOOL SetDialogTitleA(HWND dialog, LPCSTR text) {
  DialogControls* controls = DialogControlsOf(dialog);
  if (!controls) return FALSE;
  controls->SetTitle(text ? text : "");
  return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogControls* controls = DialogControlsOf(dialog);
  if (!controls) return 0;
  switch (message) {
    case TBM_GETPOS: return controls->TrackbarPos(id);
    case TBM_SETPOS: controls->SetTrackbarPos(id, static_cast<int>(lParam)); return 0;
    case TBM_SETRANGE:
      // Each half is sign-extended from 16 bits so that negative bounds survive:
      // MakeLParam(0xFFF6, 10) gives the range -10 to 10.
      controls->SetTrackbarRange(id,
                                 static_cast<std::int16_t>(LowWord(static_cast<WPARAM>(lParam))),
                                 static_cast<std::int16_t>(HighWord(static_cast<WPARAM>(lParam))));
      return 0;
    case TBM_SETPAGESIZE: controls->SetTrackbarPageSize(id, static_cast<int>(lParam)); return 0;
    case CB_RESETCONTENT: controls->ResetCombo(id); return 0;
    case CB_ADDSTRING:
      return controls->AddComboItem(id, lParam ? reinterpret_cast<const char*>(lParam) : "");
    case CB_SETITEMDATA: controls->SetComboItemData(id, static_cast<int>(wParam), lParam); return 0;
    case CB_GETITEMDATA: return controls->ComboItemData(id, static_cast<int>(wParam));
    case CB_SETCURSEL:
      // Going through the signed type turns an all-ones wParam back into -1, which clears the
      // selection. Reading the selection back afterwards makes the result -1 when no such item
      // exists.
      controls->SetComboSelection(id, static_cast<int>(static_cast<std::intptr_t>(wParam)));
      return controls->ComboSelection(id);
    case CB_GETCURSEL: return controls->ComboSelection(id);
    default: return 0;
  }
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogControls* controls = DialogControlsOf(dialog);
  if (!controls) return FALSE;
  // The result passed here is what RunModal returns, and so what DialogBoxParamA gives its caller.
  controls->End(result);
  return TRUE;
}

int DialogMessageBoxA(HWND dialog, LPCSTR text, LPCSTR caption, UINT type) {
  DialogControls* controls = DialogControlsOf(dialog);
  if (!controls) return MessageBoxA(dialog, text, caption, type);
  return controls->MessageBox(text ? text : "", caption ? caption : "", type);
}

void SetDialogHost(DialogHost* host) { g_dialogHost = host; }
DialogHost* CurrentDialogHost() { return g_dialogHost; }

INT_PTR DialogBoxParamA(HINSTANCE, int templateId, HWND owner, DLGPROC proc, LPARAM param) {
  // The same -1 that RunModal uses for a dialog it could not make, so callers need one failure
  // check.
  if (!g_dialogHost || !proc) return -1;
  return g_dialogHost->RunModal(templateId, owner, proc, param);
}
