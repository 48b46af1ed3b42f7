/*
 * Plays a dialog in memory, without a window, so that a dialog procedure can be driven and then
 * inspected. The controls start from the template; Start registers them and sends WM_INITDIALOG,
 * after which Click, Select and Scroll change a control first and then notify the procedure. The
 * procedure's own calls come back through the registered handle into the setters and getters,
 * which share the same control records. FakeDialogHost wraps this in a modal run, with a script
 * per template id in the user's place.
 */
#include "platform/ui/fake/fake_dialog.h"

#include <algorithm>

FakeDialogControls::FakeDialogControls(int templateId) {
  const DialogTemplate* dialog = FindDialogTemplate(templateId);
  if (!dialog) return;
  title_ = dialog->title;
  for (int i = 0; i < dialog->controlCount; ++i) {
    const DialogControlTemplate& t = dialog->controls[i];
    // Static controls all share one id, so they would overwrite each other in the map, and the
    // dialog code cannot address them anyway.
    if (t.id == kStaticControlId) continue;
    FakeControl control;
    control.kind = t.kind;
    control.text = t.text;
    controls_[t.id] = control;
  }
}

FakeDialogControls::~FakeDialogControls() {
  // The registry keeps a bare pointer to this object, so the entry has to go first. A dialog that
  // was never started has no handle.
  if (handle_) UnregisterDialog(handle_);
}

// The handle must exist before WM_INITDIALOG is sent, because the procedure reaches the controls
// through it. Starting again keeps the handle and replaces the procedure.
INT_PTR FakeDialogControls::Start(DLGPROC proc, LPARAM param) {
  proc_ = proc;
  if (!handle_) handle_ = RegisterDialog(this);
  return Send(WM_INITDIALOG, 0, param);
}

INT_PTR FakeDialogControls::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return proc_ ? proc_(handle_, message, wParam, lParam) : 0;
}

// The new state is stored before the message goes out, so the procedure reads the box as the user
// left it. A radio button is only set: clearing its neighbours is left to the procedure. Disabled
// and hidden controls, and unknown ids, still send the click.
INT_PTR FakeDialogControls::Click(int id) {
  if (FakeControl* c = Find(id)) {
    if (c->kind == DialogControlKind::CheckBox) c->checked = !c->checked;
    if (c->kind == DialogControlKind::RadioButton) c->checked = true;
  }
  return Send(WM_COMMAND, MakeWParam(static_cast<WORD>(id), BN_CLICKED), 0);
}

INT_PTR FakeDialogControls::Select(int id, int item) {
  SetComboSelection(id, item);
  return Send(WM_COMMAND, MakeWParam(static_cast<WORD>(id), CBN_SELENDOK), 0);
}

// The control id travels in lParam, and the high word of wParam stays 0 even for a drag, so the
// procedure has to ask for the position with TBM_GETPOS.
INT_PTR FakeDialogControls::Scroll(int id, WORD code, int dragTo) {
  if (FakeControl* c = Find(id)) {
    int p = c->position;
    switch (code) {
      case TB_LINEUP: p -= 1; break;
      case TB_LINEDOWN: p += 1; break;
      case TB_PAGEUP: p -= c->pageSize; break;
      case TB_PAGEDOWN: p += c->pageSize; break;
      case TB_THUMBTRACK:
      case TB_THUMBPOSITION: p = dragTo; break;
      case TB_TOP: p = c->rangeLow; break;
      case TB_BOTTOM: p = c->rangeHigh; break;
      default: break;
    }
    // With range 0 to 100, position 95 and page size 10, a page down gives 105 and stops at 100.
    // The inner max keeps the bounds in order, which std::clamp requires.
    c->position = std::clamp(p, c->rangeLow, std::max(c->rangeLow, c->rangeHigh));
  }
  return Send(WM_HSCROLL, MakeWParam(code, 0), id);
}

// Unlike Find, this does not record a missing id; it returns a shared default control.
const FakeControl& FakeDialogControls::Control(int id) const {
  static const FakeControl none;
  auto found = controls_.find(id);
  return found == controls_.end() ? none : found->second;
}

// Notes each id the template lacks once, in the order first used, so the list shows which controls
// were asked for in vain.
FakeControl* FakeDialogControls::Find(int id) {
  auto found = controls_.find(id);
  if (found != controls_.end()) return &found->second;
  if (std::find(unknown_.begin(), unknown_.end(), id) == unknown_.end()) unknown_.push_back(id);
  return nullptr;
}

void FakeDialogControls::SetCheck(int id, bool checked) {
  if (FakeControl* c = Find(id)) c->checked = checked;
}
bool FakeDialogControls::IsChecked(int id) {
  FakeControl* c = Find(id);
  return c && c->checked;
}
void FakeDialogControls::Enable(int id, bool enabled) {
  if (FakeControl* c = Find(id)) c->enabled = enabled;
}
void FakeDialogControls::Show(int id, bool visible) {
  if (FakeControl* c = Find(id)) c->visible = visible;
}
void FakeDialogControls::SetText(int id, const char* text) {
  if (FakeControl* c = Find(id)) c->text = text;
}
void FakeDialogControls::SetTrackbarRange(int id, int low, int high) {
  if (FakeControl* c = Find(id)) {
    c->rangeLow = low;
    // Keeps low <= high for SetTrackbarPos, which clamps without checking: 10 to 5 becomes 10 to
    // 10. The position is then pulled into the new range.
    c->rangeHigh = std::max(low, high);
    c->position = std::clamp(c->position, c->rangeLow, c->rangeHigh);
  }
}
void FakeDialogControls::SetTrackbarPos(int id, int position) {
  if (FakeControl* c = Find(id)) c->position = std::clamp(position, c->rangeLow, c->rangeHigh);
}
void FakeDialogControls::SetTrackbarPageSize(int id, int size) {
  if (FakeControl* c = Find(id)) c->pageSize = size;
}
int FakeDialogControls::TrackbarPos(int id) {
  FakeControl* c = Find(id);
  return c ? c->position : 0;
}
void FakeDialogControls::ResetCombo(int id) {
  if (FakeControl* c = Find(id)) {
    c->items.clear();
    c->selection = -1;
  }
}
int FakeDialogControls::AddComboItem(int id, const char* text) {
  FakeControl* c = Find(id);
  if (!c) return static_cast<int>(CB_ERR);
  c->items.push_back({text, 0});
  // The index of the item just added: 0 for the first. Its data stays 0 until SetComboItemData.
  return static_cast<int>(c->items.size()) - 1;
}
void FakeDialogControls::SetComboItemData(int id, int item, LPARAM data) {
  FakeControl* c = Find(id);
  if (c && item >= 0 && item < static_cast<int>(c->items.size())) c->items[item].data = data;
}
LPARAM FakeDialogControls::ComboItemData(int id, int item) {
  FakeControl* c = Find(id);
  if (!c || item < 0 || item >= static_cast<int>(c->items.size())) return CB_ERR;
  return c->items[item].data;
}
void FakeDialogControls::SetComboSelection(int id, int item) {
  if (FakeControl* c = Find(id))
    c->selection = (item >= 0 && item < static_cast<int>(c->items.size())) ? item : -1;
}
int FakeDialogControls::ComboSelection(int id) {
  FakeControl* c = Find(id);
  return c ? c->selection : -1;
}
// Only records the result; a running script continues, and a later call replaces the value.
void FakeDialogControls::End(INT_PTR result) {
  ended_ = true;
  result_ = result;
}
int FakeDialogControls::MessageBox(const char* text, const char* caption, UINT type) {
  // Storing ended_ shows whether the box came up before or after the dialog ended.
  messages_.push_back({text, caption, type, ended_});
  return IDOK;
}

// Runs are logged when they finish, so a dialog opened from within another appears before its
// owner. A missing template is logged too, with -1.
INT_PTR FakeDialogHost::RunModal(int templateId, HWND owner, DLGPROC proc, LPARAM param) {
  if (!FindDialogTemplate(templateId)) {
    shown_.push_back({templateId, owner, -1});
    return -1;
  }
  FakeDialogControls dialog(templateId);
  dialog.Start(proc, param);
  auto script = scripts_.find(templateId);
  // The script is skipped if the procedure already ended the dialog during WM_INITDIALOG. It gets
  // a local object, so it must not keep the reference.
  if (!dialog.Ended() && script != scripts_.end() && script->second) script->second(dialog);
  // A dialog that nobody ended gives -1 instead of waiting forever.
  INT_PTR result = dialog.Ended() ? dialog.Result() : -1;
  shown_.push_back({templateId, owner, result});
  return result;
}
