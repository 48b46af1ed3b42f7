/*
 * Lets the device list fill combo boxes in a dialog it knows only by window handle. Installing
 * registers a lookup that returns one shared adapter, which forwards each combo call to that
 * dialog's controls.
 */
#include "shell/dialog_mode_controls.h"

#include "gfx/device_list.h"
#include "platform/ui/dialog_api.h"

namespace {

// FillModeControls' combo operations on whichever dialog it was handed.
class DialogModeControls : public ModeControls {
 public:
  DialogControls* controls = nullptr;
  void ResetContent(int comboId) override { controls->ResetCombo(comboId); }
  int AddString(int comboId, const char* text) override {
    return controls->AddComboItem(comboId, text);
  }
  void SetItemData(int comboId, int item, LPARAM data) override {
    controls->SetComboItemData(comboId, item, data);
  }
  void SetCurSel(int comboId, int item) override { controls->SetComboSelection(comboId, item); }
};

// The adapter is shared, so a later call redirects pointers handed out earlier; a dialog without
// controls gives null.
ModeControls* ModeControlsOfDialog(HWND dialog) {
  static DialogModeControls adapter;
  adapter.controls = DialogControlsOf(dialog);
  return adapter.controls ? &adapter : nullptr;
}

}  // namespace

void InstallDialogModeControls() { SetModeControlsProvider(ModeControlsOfDialog); }
