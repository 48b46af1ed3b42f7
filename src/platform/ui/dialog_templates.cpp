#include "platform/ui/dialog_templates.h"

#include <iterator>

#include "quellorin_version.h"

namespace {

using K = DialogControlKind;
constexpr int S = kStaticControlId;

// 350 x 255: video and sound on the left above the graphics options; the picture at the top
// right above the misc options and the products box; the dialog's buttons along the bottom.
// The controls are listed in the order Tab visits them: down the left column, down the right
// one, then the buttons. '&' marks the mnemonic letter of a text ("&&" is a plain '&'); a label
// or group box's mnemonic moves to the control that follows it.
constexpr DialogControlTemplate kConfigurationControls[] = {
    {K::GroupBox, S, "&Video Mode Selection", 7, 4, 165, 48, 0},
    {K::DropDownList, 1011, "", 15, 16, 149, 14, 0},
    {K::CheckBox, 1012, "Use &Desktop Settings", 15, 36, 149, 10, 0},

    {K::GroupBox, S, "Sound Control", 7, 56, 165, 66, 0},
    {K::CheckBox, 1021, "Enable &Music", 15, 68, 72, 10, 0},
    {K::CheckBox, 1022, "Enable &SFX", 92, 68, 72, 10, 0},
    {K::Label, 1023, "Master Vo&lume", 15, 84, 149, 8, 0},
    {K::Trackbar, 1020, "", 15, 96, 149, 16, 0},

    {K::GroupBox, S, "Graphics", 7, 126, 165, 92, 0},
    {K::Label, 1106, "&Gamma Control: 100%", 15, 138, 149, 8, 0},
    {K::Trackbar, 1046, "", 15, 149, 149, 16, 0},
    {K::Label, S, "F&ullscreen antialiasing ", 15, 174, 76, 8, 0},
    {K::DropDownList, 1047, "", 92, 171, 72, 14, 0},
    {K::CheckBox, 1112, "Use advanced re&ndering of grass", 15, 197, 149, 10, 0},

    {K::Bitmap, S, "", 239, 7, 104, 76, kDialogPictureBitmap},

    {K::GroupBox, S, "Misc Options", 179, 87, 164, 78, 0},
    {K::CheckBox, 1044, "Show &FPS", 187, 99, 150, 10, 0},
    {K::CheckBox, 1045, "E&xit on Mouse move", 187, 113, 150, 10, 0},
    {K::CheckBox, 1043, "Show &Time", 187, 127, 150, 10, 0},
    {K::RadioButton, 1110, "&24h style", 199, 145, 62, 10, 0},
    {K::RadioButton, 1111, "&12h style", 267, 145, 62, 10, 0},

    {K::GroupBox, S, "Products", 179, 169, 164, 49, 0},
    {K::WrappedLabel, S, "Visit our official web-site for more great 3D screensavers", 187, 181, 96,
     30, 0},
    {K::PushButton, 1061, "V&isit...", 289, 186, 46, 14, 0},

    {K::PushButton, 1062, "&About...", 7, 232, 50, 14, 0},
    {K::PushButton, 1063, "&Restore Defaults", 62, 232, 72, 14, 0},
    {K::DefaultPushButton, 1, "&OK", 239, 232, 50, 14, 0},
    {K::PushButton, 2, "&Cancel", 293, 232, 50, 14, 0},
};

// The picture on the left; the product's name, its version, the credits, the licence and OK on
// the right.
constexpr DialogControlTemplate kAboutControls[] = {
    {K::Bitmap, S, "", 7, 7, 113, 85, kAboutPictureBitmap},
    {K::Label, S, "Quellorin", 128, 9, 115, 12, 0},
    {K::WrappedLabel, S, "Version " QUELLORIN_VERSION, 128, 23, 115, 8, 0},
    {K::WrappedLabel, S,
     "A living valley in real time: a waterfall, a river, grass, trees, butterflies and a fish "
     "under a moving sky.\n\nWorld, pictures and music made by Orvandel.",
     128, 35, 115, 56, 0},
    {K::WrappedLabel, S,
     "Free software under the " QUELLORIN_LICENSE " licence.\n" QUELLORIN_HOMEPAGE, 7, 97, 236, 18,
     0},
    {K::DefaultPushButton, 1, "OK", 193, 119, 50, 14, 0},
};

constexpr DialogTemplate kTemplates[] = {
    {kConfigurationDialogTemplate, "Configuration", "MS Sans Serif", 8, 350, 255,
     kConfigurationControls, static_cast<int>(std::size(kConfigurationControls))},
    {kAboutDialogTemplate, "About", "Comic Sans MS", 9, 250, 140, kAboutControls,
     static_cast<int>(std::size(kAboutControls))},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& t : kTemplates)
    if (t.id == id) return &t;
  return nullptr;
}

const DialogControlTemplate* FindDialogControl(const DialogTemplate& dialog, int id) {
  if (id == kStaticControlId) return nullptr;
  for (int i = 0; i < dialog.controlCount; ++i)
    if (dialog.controls[i].id == id) return &dialog.controls[i];
  return nullptr;
}
