#pragma once
// The dialog back end of the tests: a control set that keeps every control's state (check,
// enabled, visible, text, trackbar range, position and page size, combo items with their data
// and the selection), built from a dialog template, and user actions that change a control the
// way the real one would and then send the notification the real one sends. A fake dialog host
// runs modal dialogs with a script per template.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/dialog_api.h"
#include "platform/ui/dialog_templates.h"

// A message box the dialog showed, and whether the dialog had already ended then.
struct FakeMessage {
  std::string text;
  std::string caption;
  UINT type = 0;
  bool afterEnd = false;
};

struct FakeComboItem {
  std::string text;
  LPARAM data = 0;
};

struct FakeControl {
  DialogControlKind kind = DialogControlKind::Label;
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  int rangeLow = 0, rangeHigh = 100;
  int position = 0;
  int pageSize = 1;
  std::vector<FakeComboItem> items;
  int selection = -1;
};

class FakeDialogControls : public DialogControls {
 public:
  // The controls of template `templateId` (none when there is no such template).
  explicit FakeDialogControls(int templateId);
  ~FakeDialogControls() override;

  // Registers the set and sends WM_INITDIALOG to `proc`; returns the procedure's result.
  INT_PTR Start(DLGPROC proc, LPARAM param = 0);
  HWND Handle() const { return handle_; }

  // User actions. A check box toggles, a radio button becomes checked, then WM_COMMAND with
  // the id (BN_CLICKED) is sent; a button only sends it.
  INT_PTR Click(int id);
  // The close box, or Escape: WM_COMMAND from IDCANCEL.
  INT_PTR Close() { return Send(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0); }
  // Picks an item (-1: none) and sends CBN_SELENDOK.
  INT_PTR Select(int id, int item);
  // Moves the thumb as the scroll code does (line steps by 1, page steps by the page size,
  // top and bottom to the ends, a drag to `dragTo`), then sends WM_HSCROLL with the code.
  INT_PTR Scroll(int id, WORD code, int dragTo = 0);
  INT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam);

  // State.
  const FakeControl& Control(int id) const;
  bool Has(int id) const { return controls_.count(id) != 0; }
  const std::string& Title() const { return title_; }
  bool Ended() const { return ended_; }
  INT_PTR Result() const { return result_; }
  const std::vector<FakeMessage>& Messages() const { return messages_; }
  // Ids the code touched that the template does not have.
  const std::vector<int>& UnknownIds() const { return unknown_; }

  // DialogControls
  void SetTitle(const char* text) override { title_ = text; }
  void SetCheck(int id, bool checked) override;
  bool IsChecked(int id) override;
  void Enable(int id, bool enabled) override;
  void Show(int id, bool visible) override;
  void SetText(int id, const char* text) override;
  void SetTrackbarRange(int id, int low, int high) override;
  void SetTrackbarPos(int id, int position) override;
  void SetTrackbarPageSize(int id, int size) override;
  int TrackbarPos(int id) override;
  void ResetCombo(int id) override;
  int AddComboItem(int id, const char* text) override;
  void SetComboItemData(int id, int item, LPARAM data) override;
  LPARAM ComboItemData(int id, int item) override;
  void SetComboSelection(int id, int item) override;
  int ComboSelection(int id) override;
  void End(INT_PTR result) override;
  int MessageBox(const char* text, const char* caption, UINT type) override;

 private:
  FakeControl* Find(int id);

  std::map<int, FakeControl> controls_;
  std::string title_;
  HWND handle_ = nullptr;
  DLGPROC proc_ = nullptr;
  bool ended_ = false;
  INT_PTR result_ = 0;
  std::vector<int> unknown_;
  std::vector<FakeMessage> messages_;
};

class FakeDialogHost : public DialogHost {
 public:
  using Script = std::function<void(FakeDialogControls& dialog)>;
  struct Shown {
    int templateId;
    HWND owner;
    INT_PTR result;
  };

  FakeDialogHost() { SetDialogHost(this); }
  ~FakeDialogHost() override {
    if (CurrentDialogHost() == this) SetDialogHost(nullptr);
  }

  // What the user does in dialog `templateId` once it is up; a dialog without a script, or
  // whose script does not end it, returns -1 (a real one would still be open).
  void SetScript(int templateId, Script script) { scripts_[templateId] = std::move(script); }
  const std::vector<Shown>& ShownDialogs() const { return shown_; }

  INT_PTR RunModal(int templateId, HWND owner, DLGPROC proc, LPARAM param) override;

 private:
  std::map<int, Script> scripts_;
  std::vector<Shown> shown_;
};
