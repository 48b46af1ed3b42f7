// The configuration dialog's procedure: start-up from the registry and the device list, the
// controls set from the settings, every command, and the two ways out (OK writes, Cancel does
// not). The procedure sets each box again from the setting it changed, so box and setting agree.

#include "shell/config_dialog.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx/device_list.h"
#include "shell/dialog_mode_controls.h"
#include "shell/saver_app.h"

namespace {

UINT CheckState(bool on) { return on ? BST_CHECKED : BST_UNCHECKED; }

// Width, height, bit count and multisample type of the device list's choice into the settings.
void CopyChosenModeToSettings(CSaverApp& app) {
  const ChosenMode& chosen = app.deviceList.chosen;
  app.settings.Width = static_cast<std::int32_t>(chosen.width);
  app.settings.Height = static_cast<std::int32_t>(chosen.height);
  app.settings.BitCount = static_cast<std::int32_t>(FormatBits(chosen.format));
  app.settings.FSAA = static_cast<std::int32_t>(chosen.multiSampleType);
}

void ChooseModeFromSettings(CSaverApp& app) {
  app.deviceList.SelectDisplayMode(
      static_cast<DWORD>(app.settings.Width), static_cast<DWORD>(app.settings.Height),
      static_cast<DWORD>(app.settings.BitCount), static_cast<DWORD>(app.settings.FSAA));
  CopyChosenModeToSettings(app);
}

void ShowGammaLabel(CSaverApp& app, HWND dialog) {
  char text[64];
  std::snprintf(text, sizeof text, "&Gamma Control: %i%%", static_cast<int>(app.settings.GmCntrl));
  SetDlgItemTextA(dialog, kGammaLabel, text);
}

void EnableVolume(CSaverApp& app, HWND dialog) {
  BOOL on = (app.settings.Music || app.settings.SFX) ? TRUE : FALSE;
  EnableDlgItem(dialog, kVolumeLabel, on);
  EnableDlgItem(dialog, kVolumeTrackbar, on);
}

void SetTrackbar(HWND dialog, int id, int low, int high, int position, int pageSize) {
  SendDlgItemMessageA(dialog, id, TBM_SETRANGE, TRUE,
                      MakeLParam(static_cast<WORD>(low), static_cast<WORD>(high)));
  SendDlgItemMessageA(dialog, id, TBM_SETPOS, TRUE, position);
  SendDlgItemMessageA(dialog, id, TBM_SETPAGESIZE, 0, pageSize);
}

// Not the dialog's title: other instances find the dialog by that.
constexpr const char* kMessageCaption = "Quellorin";

void ShowSaveFailure(HWND dialog) {
  std::string text = "The settings could not be saved.\n\n";
  const char* reason = RegistryFailureText();
  text += reason && reason[0] ? reason : "The settings store gave no reason.";
  DialogMessageBoxA(dialog, text.c_str(), kMessageCaption, MB_OK | MB_ICONERROR);
}

// Without a desktop opener the address is shown instead, where it can be copied.
void ShowHomePageAddress(HWND dialog) {
  std::string text =
      "No web browser could be started (xdg-open is missing or failed).\n\n"
      "The address of the home page is:\n";
  text += QUELLORIN_HOMEPAGE;
  DialogMessageBoxA(dialog, text.c_str(), kMessageCaption, MB_OK | MB_ICONINFORMATION);
}

void OnInitDialog(CSaverApp& app, HWND dialog) {
  app.windows.mainWindow = dialog;
  SetDialogTitleA(dialog, kConfigurationTitle);

  ReadSettings(app.settings);
  app.ResetExtraSettings();
  app.ReadExtraSettings();
  app.log.Line("Read settings from reg complete.");

  ChooseModeFromSettings(app);

  app.deviceList.FillModeControls(dialog);
  app.log.Line("Video mode controls init complete.");

  app.InitExtraControls(dialog);
  app.log.Line("Dialog controls init complete.");

  ShowSettingsInDialog(app, dialog);
  app.log.Line("Def Dialog controls init complete.");
  app.log.Line("Create Config Window complete.");
}

void OnRestoreDefaults(CSaverApp& app, HWND dialog) {
  app.ResetExtraSettings();
  app.settings = kDefaultSettings;
  ChooseModeFromSettings(app);
  app.deviceList.FillModeControls(dialog);
  app.InitExtraControls(dialog);
  ShowSettingsInDialog(app, dialog);
}

// A list's CBN_SELENDOK: false when no item is selected (the notification is then ignored).
bool OnListSelection(CSaverApp& app, HWND dialog, int list) {
  LRESULT selection = SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0);
  LRESULT data =
      SendDlgItemMessageA(dialog, list, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0);
  if (selection == CB_ERR) return false;

  DeviceInfo* device = app.deviceList.CurrentDevice();
  if (!device) return true;
  if (list == kVideoModeList) {
    // The item data is a mode index; one outside the list would be read past its end.
    if (data < 0 || static_cast<std::uint32_t>(data) >= device->modeCount) return true;
    device->currentMode = static_cast<std::uint32_t>(data);
    app.deviceList.RefreshChosenMode();
    const ChosenMode& chosen = app.deviceList.chosen;
    app.settings.Width = static_cast<std::int32_t>(chosen.width);
    app.settings.Height = static_cast<std::int32_t>(chosen.height);
    app.settings.BitCount = static_cast<std::int32_t>(FormatBits(chosen.format));
  } else if (list == kAntialiasingList) {
    // The item data is the ordinal of the item among the supported multisample types.
    LRESULT k = 0;
    for (int p = 0; p < kMultiSampleTypeCount; ++p) {
      if (!device->multiSampleSupported[p]) continue;
      if (k == data) {
        device->multiSampleType = MultiSampleTypeAt(p);
        break;
      }
      ++k;
    }
    app.deviceList.RefreshChosenMode();
    app.settings.FSAA = static_cast<std::int32_t>(app.deviceList.chosen.multiSampleType);
  }
  return true;
}

// WM_COMMAND: true when the procedure returns TRUE at once (the dialog ended, or a selection
// without an item).
bool OnCommand(CSaverApp& app, HWND dialog, WPARAM wParam) {
  SaverSettings& s = app.settings;
  const int id = LowWord(wParam);

  if (id == kShowFpsBox) {
    s.ShowFPS = !s.ShowFPS;
    CheckDlgButton(dialog, kShowFpsBox, CheckState(s.ShowFPS));
  }
  if (id == kShowTimeBox) {
    s.ShowTime = !s.ShowTime;
    CheckDlgButton(dialog, kShowTimeBox, CheckState(s.ShowTime));
    EnableDlgItem(dialog, kClock24hRadio, s.ShowTime ? TRUE : FALSE);
    EnableDlgItem(dialog, kClock12hRadio, s.ShowTime ? TRUE : FALSE);
  }
  if (id == kClock24hRadio) {
    s.DigClock_24H = true;
    CheckDlgButton(dialog, kClock24hRadio, BST_CHECKED);
    CheckDlgButton(dialog, kClock12hRadio, BST_UNCHECKED);
  }
  if (id == kClock12hRadio) {
    s.DigClock_24H = false;
    CheckDlgButton(dialog, kClock24hRadio, BST_UNCHECKED);
    CheckDlgButton(dialog, kClock12hRadio, BST_CHECKED);
  }
  if (id == kExitOnMouseMoveBox) {
    s.ExitOnMouseMove = !s.ExitOnMouseMove;
    CheckDlgButton(dialog, kExitOnMouseMoveBox, CheckState(s.ExitOnMouseMove));
  }
  if (id == kEnableSfxBox) {
    s.SFX = !s.SFX;
    CheckDlgButton(dialog, kEnableSfxBox, CheckState(s.SFX));
    EnableVolume(app, dialog);
  }
  if (id == kEnableMusicBox) {
    s.Music = !s.Music;
    CheckDlgButton(dialog, kEnableMusicBox, CheckState(s.Music));
    EnableVolume(app, dialog);
  }
  if (id == kUseDesktopSettingsBox) {
    s.UseDesktopSettings = !s.UseDesktopSettings;
    CheckDlgButton(dialog, kUseDesktopSettingsBox, CheckState(s.UseDesktopSettings));
    EnableDlgItem(dialog, kVideoModeList, s.UseDesktopSettings ? FALSE : TRUE);
  }
  if (id == kAboutButton) {
    DialogBoxParamA(app.windows.instance, kAboutDialogId, dialog, AboutDialogProc, 0);
  }
  if (id == kRestoreDefaultsButton) {
    OnRestoreDefaults(app, dialog);
  }
  if (id == kVisitButton) {
    HINSTANCE opened =
        ShellExecuteA(dialog, "open", QUELLORIN_HOMEPAGE, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<std::uintptr_t>(opened) <= 32) ShowHomePageAddress(dialog);
  }
  if (id == IDOK) {
    // The dialog stays open when the settings could not be stored, so the user can try again
    // (after freeing space or fixing the folder) or cancel knowing they were not kept.
    bool saved = WriteSettings(s);
    if (saved) saved = app.WriteExtraSettings();
    if (!saved) {
      app.log.Line("Write settings to reg failed.");
      ShowSaveFailure(dialog);
      return true;
    }
    app.log.Line("Write settings to reg complete.");
    app.log.Close();
    EndDialog(dialog, 1);
    return true;
  }
  if (id == IDCANCEL) {
    app.log.Close();
    EndDialog(dialog, 2);
    return true;
  }
  if (HighWord(wParam) == CBN_SELENDOK && (id == kVideoModeList || id == kAntialiasingList)) {
    if (!OnListSelection(app, dialog, id)) return true;
  }
  return false;
}

// Every way of moving a thumb (line and page steps, the wheel, a drag, the ends) changes the
// value OK stores and the label that shows it: the dialog never shows a value it does not keep.
void OnScroll(CSaverApp& app, HWND dialog) {
  app.settings.MusicVolume =
      static_cast<std::int32_t>(SendDlgItemMessageA(dialog, kVolumeTrackbar, TBM_GETPOS, 0, 0));
  app.settings.GmCntrl = static_cast<std::uint8_t>(
      SendDlgItemMessageA(dialog, kGammaTrackbar, TBM_GETPOS, 0, 0) & 0xFF);
  ShowGammaLabel(app, dialog);
}

}  // namespace

void ShowSettingsInDialog(CSaverApp& app, HWND dialog) {
  SaverSettings& s = app.settings;
  CheckDlgButton(dialog, kShowFpsBox, CheckState(s.ShowFPS));
  CheckDlgButton(dialog, kShowTimeBox, CheckState(s.ShowTime));
  CheckDlgButton(dialog, kClock24hRadio, CheckState(s.DigClock_24H));
  CheckDlgButton(dialog, kClock12hRadio, CheckState(!s.DigClock_24H));
  EnableDlgItem(dialog, kClock24hRadio, s.ShowTime ? TRUE : FALSE);
  EnableDlgItem(dialog, kClock12hRadio, s.ShowTime ? TRUE : FALSE);

  CheckDlgButton(dialog, kExitOnMouseMoveBox, CheckState(s.ExitOnMouseMove));

  SetTrackbar(dialog, kGammaTrackbar, 10, 200, s.GmCntrl, 1);
  ShowGammaLabel(app, dialog);

  CheckDlgButton(dialog, kEnableSfxBox, CheckState(s.SFX));
  if (!app.sfxAvailable) {
    s.SFX = FALSE;
    ShowDlgItem(dialog, kEnableSfxBox, FALSE);
  }

  CheckDlgButton(dialog, kEnableMusicBox, CheckState(s.Music));
  CheckDlgButton(dialog, kUseDesktopSettingsBox, CheckState(s.UseDesktopSettings));
  EnableDlgItem(dialog, kVideoModeList, s.UseDesktopSettings ? FALSE : TRUE);

  SetTrackbar(dialog, kVolumeTrackbar, 1, 100, s.MusicVolume, 10);
  EnableVolume(app, dialog);
}

INT_PTR HandleConfigDialogMessage(CSaverApp& app, HWND dialog, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnInitDialog(app, dialog); break;
    case WM_HSCROLL: OnScroll(app, dialog); break;
    case WM_COMMAND:
      if (OnCommand(app, dialog, wParam)) return TRUE;
      break;
    default: break;
  }
  return app.OnExtraCommand(dialog, message, wParam, lParam);
}

INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CSaverApp* app = TheSaverApp();
  if (!app) return FALSE;
  return HandleConfigDialogMessage(*app, dialog, message, wParam, lParam);
}

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    if (LowWord(wParam) == IDOK) {
      EndDialog(dialog, 1);
      return TRUE;
    }
    if (LowWord(wParam) == IDCANCEL) {
      EndDialog(dialog, 2);
      return TRUE;
    }
  }
  return FALSE;
}

int RunConfigurationDialog(CSaverApp& app, HINSTANCE instance, int dialogId, HWND owner) {
  InstallDialogModeControls();
  return static_cast<int>(DialogBoxParamA(instance, dialogId, owner, ConfigDialogProc, 0));
}
