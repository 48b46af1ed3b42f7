// The dialog functions over a registered control set (the fake), and their refusal of a handle
// that is no dialog.

#include <gtest/gtest.h>

#include "gfx/device_list.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/ui/fake/fake_dialog.h"
#include "shell/dialog_mode_controls.h"

namespace {

// Each refusal has its own value: FALSE from the setters and EndDialog, BST_UNCHECKED from the
// query, 0 from the message. The registered dialog is there so that the last four checks can show
// that no refused call landed on it instead.
TEST(DialogApi, AHandleThatIsNoDialogChangesNothingAndReportsFailure) {
  FakeDialogControls registered(kConfigurationDialogTemplate);
  registered.Start([](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; });
  HWND stranger = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
  EXPECT_EQ(CheckDlgButton(stranger, 1044, BST_CHECKED), FALSE);
  EXPECT_EQ(IsDlgButtonChecked(stranger, 1044), BST_UNCHECKED);
  EXPECT_EQ(EnableDlgItem(stranger, 1011, FALSE), FALSE);
  EXPECT_EQ(SetDlgItemTextA(stranger, 1106, "x"), FALSE);
  EXPECT_EQ(EndDialog(stranger, 1), FALSE);
  EXPECT_EQ(SendDlgItemMessageA(stranger, 1047, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), 0);
  EXPECT_EQ(DialogControlsOf(stranger), nullptr);
  EXPECT_FALSE(registered.Control(1044).checked);
  EXPECT_TRUE(registered.Control(1011).enabled);
  EXPECT_TRUE(registered.Control(1047).items.empty());
  EXPECT_FALSE(registered.Ended());
}

// The inner scope ends the dialog's life while its handle value is kept outside, so the same
// handle is looked up once before and once after the destructor.
TEST(DialogApi, UnregisteredDialogIsNoLongerReached) {
  HWND handle = nullptr;
  {
    FakeDialogControls dialog(kAboutDialogTemplate);
    dialog.Start([](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; });
    handle = dialog.Handle();
    EXPECT_EQ(DialogControlsOf(handle), &dialog);
  }
  EXPECT_EQ(DialogControlsOf(handle), nullptr);
  EXPECT_EQ(EndDialog(handle, 1), FALSE);
}

// With one adapter and one mode in the list, 1024 by 768 is the only choice that can come out,
// although 0x99 has no controls to fill.
TEST(DialogApi, FillModeControlsOnANonDialogOnlyRefreshesTheChoice) {
  InstallDialogModeControls();
  CDeviceList list;
  list.adapterCount = 1;
  list.adapters[0].device.modeCount = 1;
  list.adapters[0].device.modes[0] = {1024, 768, D3DFMT_X8R8G8B8};
  list.FillModeControls(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x99)));
  EXPECT_EQ(list.chosen.width, 1024u);
  EXPECT_EQ(list.chosen.height, 768u);
}

// A message box goes to the dialog's own back end (over the dialog); for any other owner it is
// the os host's.
TEST(DialogApi, AMessageBoxOverADialogIsTheDialogsOwn) {
  FakeOsHost host;
  SetOsHost(&host);
  FakeDialogControls dialog(kConfigurationDialogTemplate);
  dialog.Start([](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; });
  EXPECT_EQ(DialogMessageBoxA(dialog.Handle(), "over the dialog", "Quellorin", MB_ICONERROR), IDOK);
  HWND stranger = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
  DialogMessageBoxA(stranger, "elsewhere", "Quellorin", MB_OK);
  // The host is a local of this test, so the global pointer is cleared before the first ASSERT,
  // which would leave the function early on failure.
  SetOsHost(nullptr);
  ASSERT_EQ(dialog.Messages().size(), 1u);
  EXPECT_EQ(dialog.Messages()[0].text, "over the dialog");
  EXPECT_EQ(dialog.Messages()[0].type, MB_ICONERROR);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, "elsewhere");
  EXPECT_EQ(host.Boxes()[0].owner, stranger);
}

TEST(DialogApi, WithoutAHostNoDialogIsShown) {
  // The host is global to the process, so it is put back at the end for the tests that follow. The
  // check between is an EXPECT, which lets the restore run even when it fails.
  DialogHost* previous = CurrentDialogHost();
  SetDialogHost(nullptr);
  EXPECT_EQ(DialogBoxParamA(
                nullptr, kConfigurationDialogTemplate, nullptr,
                [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0),
            -1);
  SetDialogHost(previous);
}

}  // namespace
