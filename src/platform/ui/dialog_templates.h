#pragma once
// The program's dialog templates: the configuration dialog (2003) and the About box (235), each
// a list of controls with their kind, id, text and rectangle in dialog units (a quarter of the
// dialog font's average character width across, an eighth of its height down). The dialog back
// ends build their windows from these lists.

#include "platform/os/win_types.h"

constexpr int kStaticControlId = -1;  // labels, group boxes and pictures the code never reaches

enum class DialogControlKind {
  GroupBox,
  Label,
  WrappedLabel,  // a label whose text wraps inside its rectangle
  CheckBox,
  RadioButton,
  PushButton,
  DefaultPushButton,  // activated by Enter
  DropDownList,
  Trackbar,
  Bitmap,  // a BITMAP resource shown at its own size
};

struct DialogControlTemplate {
  DialogControlKind kind;
  int id;
  const char* text;           // '&' before the mnemonic letter
  short x, y, width, height;  // dialog units
  int bitmapId;               // Bitmap only
};

struct DialogTemplate {
  int id;
  const char* title;
  const char* fontName;
  int pointSize;
  short width, height;  // dialog units
  const DialogControlTemplate* controls;
  int controlCount;
};

constexpr int kConfigurationDialogTemplate = 2003;
constexpr int kAboutDialogTemplate = 235;
constexpr int kDialogPictureBitmap = 434;
constexpr int kAboutPictureBitmap = 437;

// The template with that id, or null.
const DialogTemplate* FindDialogTemplate(int id);
// The control of that id in the template, or null (kStaticControlId never matches).
const DialogControlTemplate* FindDialogControl(const DialogTemplate& dialog, int id);
