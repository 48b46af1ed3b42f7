#pragma once
// The configuration dialog: its procedure edits the application's live settings record and the
// scene's own setting; OK writes them to the registry, Cancel discards them.

#include "platform/ui/dialog_api.h"

class CSaverApp;

// Control ids of the configuration dialog.
constexpr int kVideoModeList = 1011;
constexpr int kUseDesktopSettingsBox = 1012;
constexpr int kVolumeTrackbar = 1020;
constexpr int kEnableMusicBox = 1021;
constexpr int kEnableSfxBox = 1022;
constexpr int kVolumeLabel = 1023;
constexpr int kShowTimeBox = 1043;
constexpr int kShowFpsBox = 1044;
constexpr int kExitOnMouseMoveBox = 1045;
constexpr int kGammaTrackbar = 1046;
constexpr int kAntialiasingList = 1047;
constexpr int kVisitButton = 1061;
constexpr int kAboutButton = 1062;
constexpr int kRestoreDefaultsButton = 1063;
constexpr int kGammaLabel = 1106;
constexpr int kClock24hRadio = 1110;
constexpr int kClock12hRadio = 1111;

constexpr int kAboutDialogId = 235;

// The dialog procedure: forwards to the application object TheSaverApp().
INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The same, for a given application object.
INT_PTR HandleConfigDialogMessage(CSaverApp& app, HWND dialog, UINT message, WPARAM wParam,
                                  LPARAM lParam);
// Sets every standard control of the dialog from the application's settings.
void ShowSettingsInDialog(CSaverApp& app, HWND dialog);

// The About box's procedure: TRUE for WM_INITDIALOG; OK ends it with 1, Cancel with 2.
INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows dialog `dialogId` modally with ConfigDialogProc through the installed dialog host;
// the signature of a ConfigurationDialogRunner. Returns the dialog's result, -1 when none could
// be shown.
int RunConfigurationDialog(CSaverApp& app, HINSTANCE instance, int dialogId, HWND owner);
