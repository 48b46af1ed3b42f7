/*
 * Checks how the saver keeps its UseMoreGrass flag in step with the settings store and with a
 * dialog check box, and which adapter its capability query asks. The store tests go through small
 * helpers that open, use and close the settings key, so stored numbers are checked apart from the
 * saver's own reading and writing.
 */
#include <gtest/gtest.h>

#include "platform/ui/fake/fake_dialog.h"
#include "scene_rig.h"
#include "shell/saver_settings.h"

namespace {

// A key that cannot be opened gives 0, which matches neither stored form, so the checks for 1 and
// 2 both fail.
DWORD StoredUseMoreGrass() {
  HKEY key = OpenSettingsKey(KEY_READ);
  if (!key) return 0;
  DWORD value = QuerySettingsValue(key, "UseMoreGrass");
  CloseSettingsKey(key, false);
  return value;
}

// ASSERT_NE leaves only this helper on failure; the calling test carries on.
void StoreUseMoreGrass(DWORD value) {
  HKEY key = OpenSettingsKey(KEY_WRITE);
  ASSERT_NE(nullptr, key);
  SetSettingsValue(key, "UseMoreGrass", value);
  CloseSettingsKey(key, true);
}

TEST(NatureSaver, UseMoreGrassIsStoredAsTwoOrOne) {
  SceneRig rig;
  CNatureSaver& s = *rig.saver;
  EXPECT_TRUE(s.useMoreGrass);
  s.useMoreGrass = false;
  s.WriteExtraSettings();
  EXPECT_EQ(1u, StoredUseMoreGrass());
  s.useMoreGrass = true;
  s.WriteExtraSettings();
  EXPECT_EQ(2u, StoredUseMoreGrass());

  // Stored 1 and 2 start from the opposite flag, so reading has to change it. With 0 and 7 the
  // flag must stay as it was.
  struct Case {
    DWORD stored;
    bool before, after;
  } cases[] = {{1, true, false}, {2, false, true}, {0, false, false}, {7, true, true}};
  for (const Case& c : cases) {
    StoreUseMoreGrass(c.stored);
    s.useMoreGrass = c.before;
    s.ReadExtraSettings();
    EXPECT_EQ(c.after, s.useMoreGrass) << c.stored;
  }
  s.useMoreGrass = false;
  s.ResetExtraSettings();
  EXPECT_TRUE(s.useMoreGrass);
}

TEST(NatureSaver, QueryShaderCapsAsksTheFirstAdapter) {
  SceneRig rig;
  std::size_t mark = rig.Log().Mark();
  EXPECT_EQ(S_OK, rig.saver->QueryShaderCaps());
  std::vector<TraceCall> calls = rig.Log().Since(mark);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("GetDeviceCaps", calls[0].name);
  EXPECT_EQ(0u, calls[0].Arg(0));
  EXPECT_EQ(static_cast<DWORD>(D3DDEVTYPE_HAL), calls[0].Arg(1));
}

}  // namespace

namespace {

// The dialog procedure has no parameter of its own for the saver, so the test sets this pointer
// before Start and clears it at the end.
CNatureSaver* g_dialogSaver = nullptr;

INT_PTR ExtraControlsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    g_dialogSaver->InitExtraControls(dialog);
    return 0;
  }
  return g_dialogSaver->OnExtraCommand(dialog, message, wParam, lParam);
}

TEST(NatureSaver, GrassCheckBoxShowsAndTogglesUseMoreGrass) {
  SceneRig rig;
  g_dialogSaver = rig.saver.get();
  // Both starting states are run, so the box must show the flag and a click must flip it either
  // way.
  for (bool initial : {true, false}) {
    rig.saver->useMoreGrass = initial;
    FakeDialogControls dialog(2003);
    ASSERT_TRUE(dialog.Has(1112));
    dialog.Start(&ExtraControlsProc);
    EXPECT_EQ(initial, dialog.Control(1112).checked);
    EXPECT_EQ(0, dialog.Click(1112));
    EXPECT_EQ(!initial, rig.saver->useMoreGrass);
    EXPECT_EQ(!initial, dialog.Control(1112).checked);
    dialog.Click(1044);  // another control's command changes nothing
    EXPECT_EQ(!initial, rig.saver->useMoreGrass);
  }
  g_dialogSaver = nullptr;
}

}  // namespace
