#pragma once
// The device list's mode combo boxes reached through a registered dialog's controls.

// Makes the device list's FillModeControls reach a registered dialog's combo boxes.
void InstallDialogModeControls();
