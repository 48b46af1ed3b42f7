/*
 * Runs modal dialogs on GTK 3 by turning a dialog template into a window of fixed-position widgets
 * and GTK signals into Win32-style messages. RunModal puts a GtkDialogControls on its stack. The
 * constructor builds the widgets, and Run registers a handle, sends WM_INITDIALOG and then spins a
 * nested main loop until End quits it. User actions reach the dialog procedure through static
 * callbacks and Send, and the procedure answers by calling the DialogControls overrides. Open
 * dialogs and message boxes are also listed in two globals, so that a termination signal can
 * cancel them and an owner handle can be resolved. GtkDialogHost::Start must succeed before a
 * dialog can run.
 */
#include "platform/ui/gtk/gtk_dialog_host.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/dialog_templates.h"

namespace {

// Win32-sized controls: GTK's default paddings make buttons and lists taller than the rows a
// dialog template leaves for them.
constexpr const char* kCompactStyle =
    "button { padding: 1px 8px; min-height: 0; }"
    "combobox button { padding: 1px 6px; min-height: 0; }"
    "check, radio { margin: 0 4px 0 0; }"
    "checkbutton, radiobutton { padding: 0; }"
    "scale { padding: 6px 4px; }";

// Matched by widget name: Build names only the window of the About template "about-dialog", so the
// other dialogs keep the theme's font.
constexpr const char* kAboutStyle =
    "#about-dialog * { font-family: \"Comic Sans MS\", sans-serif; }";

// What the dialog remembers about one widget. For a drop-down list, itemData runs parallel to the
// rows of the GTK list, one entry per row, so the two must be filled and cleared together. The
// default range 0 to 100 equals the one Make gives a new scale.
struct Control {
  const DialogControlTemplate* spec = nullptr;
  GtkWidget* widget = nullptr;
  gulong handler = 0;  // the signal that forwards the user's action
  std::vector<LPARAM> itemData;
  int rangeLow = 0;
  int rangeHigh = 100;
};

class GtkDialogControls;
// Holds no ownership: each dialog lives on the stack of its RunModal call, enters itself in Run
// and leaves in its destructor.
std::map<HWND, GtkDialogControls*> g_open;
std::vector<GtkWidget*> g_messageBoxes;  // open message boxes, newest last

// A template text in GTK's mnemonic form: "&x" marks x ("_x"), "&&" is a plain '&', and a '_'
// of the text stays a '_'. A '&' before anything but a letter or digit is kept as it is.
std::string MnemonicText(const char* text, bool* hasMnemonic) {
  std::string out;
  *hasMnemonic = false;
  // For example "&Save_as" becomes "_Save__as", "R&&D" becomes "R&D" and "A & B" is unchanged. A
  // '&' at the very end is followed by the terminating null, which is not alphanumeric, so it is
  // kept and the loop stops normally.
  for (const char* c = text; *c; ++c) {
    if (*c == '_') {
      out += "__";
    } else if (*c == '&' && c[1] == '&') {
      out += '&';
      ++c;
    } else if (*c == '&' && g_ascii_isalnum(c[1])) {
      out += '_';
      *hasMnemonic = true;
    } else {
      out += *c;
    }
  }
  return out;
}

// Focus moves to these from a mnemonic or Tab; labels, frames and pictures are passed over.
bool TakesFocus(DialogControlKind kind) {
  switch (kind) {
    case DialogControlKind::CheckBox:
    case DialogControlKind::RadioButton:
    case DialogControlKind::PushButton:
    case DialogControlKind::DefaultPushButton:
    case DialogControlKind::DropDownList:
    case DialogControlKind::Trackbar: return true;
    default: return false;
  }
}

// Decodes a picture from the program's own resources. The caller owns the returned reference and
// must release it; a missing, empty or undecodable resource gives null.
GdkPixbuf* LoadBitmapResource(int id) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "BITMAP");
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = LockResource(loaded);
  DWORD size = SizeofResource(nullptr, found);
  if (!data || size == 0) return nullptr;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", &error);
  if (!loader) {
    if (error) g_error_free(error);
    return nullptr;
  }
  GdkPixbuf* pixbuf = nullptr;
  bool written = gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(data), size, nullptr);
  // The close comes first in the condition so that it runs even after a failed write, since
  // GdkPixbuf requires a loader to be closed before its last reference goes.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it hands out; without this extra reference the picture would
    // disappear with the loader below.
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

// One open dialog, both the control set its procedure works on and the owner of its GTK window. It
// keeps a reference to the template, which must outlive it.
class GtkDialogControls : public DialogControls {
 public:
  GtkDialogControls(const DialogTemplate& dialog, GtkWindow* owner) : template_(dialog) {
    Build(owner);
  }
  ~GtkDialogControls() override {
    // The handle is null if Run was never called. Otherwise the dialog is unlisted before its
    // window is destroyed, so a lookup cannot find a dialog with dead widgets.
    if (handle_) {
      g_open.erase(handle_);
      UnregisterDialog(handle_);
    }
    if (window_) gtk_widget_destroy(window_);
  }

  // Handle and procedure are set before WM_INITDIALOG because the procedure may already call back
  // into this object, show a message box or open a dialog owned by this one. Until then Send drops
  // everything, as proc_ is null.
  INT_PTR Run(DLGPROC proc, LPARAM param) {
    proc_ = proc;
    handle_ = RegisterDialog(this);
    g_open[handle_] = this;
    proc_(handle_, WM_INITDIALOG, 0, param);
    // End called during WM_INITDIALOG finds no loop to quit, so the flag is tested here; otherwise
    // the new loop would run with nobody left to stop it.
    if (ended_) return result_;
    // Only the window is shown, since Build has shown each child already. A show-all would bring
    // back controls that the procedure hid during WM_INITDIALOG.
    gtk_widget_show(window_);
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
    return result_;
  }

  GtkWidget* Window() const { return window_; }
  Control* Find(int id) {
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : &found->second;
  }

  // DialogControls
  void SetTitle(const char* text) override { gtk_window_set_title(GTK_WINDOW(window_), text); }
  // Check boxes and radio buttons both derive from the GTK toggle button; other kinds and unknown
  // ids are ignored. Checking a radio button also clears its neighbour, whose handler is not
  // blocked, but OnRadioClicked drops that report because the neighbour is then inactive.
  void SetCheck(int id, bool checked) override {
    Control* c = Find(id);
    if (!c || !GTK_IS_TOGGLE_BUTTON(c->widget)) return;
    Quiet quiet(*c);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->widget), checked);
  }
  bool IsChecked(int id) override {
    Control* c = Find(id);
    return c && GTK_IS_TOGGLE_BUTTON(c->widget) &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->widget));
  }
  void Enable(int id, bool enabled) override {
    if (Control* c = Find(id)) gtk_widget_set_sensitive(c->widget, enabled);
  }
  void Show(int id, bool visible) override {
    if (Control* c = Find(id)) gtk_widget_set_visible(c->widget, visible);
  }
  void SetText(int id, const char* text) override {
    Control* c = Find(id);
    if (!c) return;
    bool mnemonic = false;
    std::string shown = MnemonicText(text, &mnemonic);
    if (GTK_IS_LABEL(c->widget)) {
      // The label keeps the control its mnemonic moves to.
      if (mnemonic)
        gtk_label_set_text_with_mnemonic(GTK_LABEL(c->widget), shown.c_str());
      else
        gtk_label_set_text(GTK_LABEL(c->widget), text);
    } else if (GTK_IS_BUTTON(c->widget)) {
      gtk_button_set_use_underline(GTK_BUTTON(c->widget), TRUE);
      gtk_button_set_label(GTK_BUTTON(c->widget), shown.c_str());
    }
  }
  void SetTrackbarRange(int id, int low, int high) override {
    Control* c = Scale(id);
    if (!c) return;
    c->rangeLow = low;
    // A high end below the low one is raised to it, so (10, 5) becomes 10 to 10. std::clamp, used
    // with these two fields, is undefined when its bounds are reversed.
    c->rangeHigh = std::max(low, high);
    gtk_range_set_range(GTK_RANGE(c->widget), c->rangeLow, c->rangeHigh);
  }
  void SetTrackbarPos(int id, int position) override {
    // No Quiet is needed here: the scale's handler listens to "change-value", which GTK emits for
    // scroll actions and not for gtk_range_set_value.
    if (Control* c = Scale(id))
      gtk_range_set_value(GTK_RANGE(c->widget), std::clamp(position, c->rangeLow, c->rangeHigh));
  }
  void SetTrackbarPageSize(int id, int size) override {
    if (Control* c = Scale(id))
      gtk_range_set_increments(GTK_RANGE(c->widget), 1, std::max(1, size));
  }
  int TrackbarPos(int id) override {
    Control* c = Scale(id);
    return c ? static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(c->widget)))) : 0;
  }
  void ResetCombo(int id) override {
    Control* c = Combo(id);
    if (!c) return;
    // Emptying a list that has a selection emits "changed", which would otherwise reach the
    // procedure as if the user had picked an item.
    Quiet quiet(*c);
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(c->widget));
    c->itemData.clear();
  }
  int AddComboItem(int id, const char* text) override {
    Control* c = Combo(id);
    if (!c) return static_cast<int>(CB_ERR);
    Quiet quiet(*c);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c->widget), text);
    // The new row starts with data 0, and its index is the last position of itemData: the third
    // item added returns 2.
    c->itemData.push_back(0);
    return static_cast<int>(c->itemData.size()) - 1;
  }
  void SetComboItemData(int id, int item, LPARAM data) override {
    Control* c = Combo(id);
    if (c && item >= 0 && item < static_cast<int>(c->itemData.size())) c->itemData[item] = data;
  }
  LPARAM ComboItemData(int id, int item) override {
    Control* c = Combo(id);
    if (!c || item < 0 || item >= static_cast<int>(c->itemData.size())) return CB_ERR;
    return c->itemData[item];
  }
  void SetComboSelection(int id, int item) override {
    Control* c = Combo(id);
    if (!c) return;
    Quiet quiet(*c);
    // An index outside the list, -1 included, clears the selection.
    bool valid = item >= 0 && item < static_cast<int>(c->itemData.size());
    gtk_combo_box_set_active(GTK_COMBO_BOX(c->widget), valid ? item : -1);
  }
  int ComboSelection(int id) override {
    Control* c = Combo(id);
    return c ? gtk_combo_box_get_active(GTK_COMBO_BOX(c->widget)) : -1;
  }
  // Only asks the loop to stop. Run returns once the current callback, and any dialog or message
  // box nested inside it, has unwound, so the object stays usable for the rest of the procedure.
  // From here on Send delivers nothing more.
  void End(INT_PTR result) override {
    result_ = result;
    ended_ = true;
    if (loop_) g_main_loop_quit(loop_);
  }
  int MessageBox(const char* text, const char* caption, UINT type) override {
    GtkMessageType kind = GTK_MESSAGE_INFO;
    // The icon is a value in bits 4 to 7, not a set of flags: MB_ICONWARNING (0x30) contains the
    // bit of MB_ICONERROR (0x10), so the masked value is compared whole.
    if ((type & 0xF0u) == MB_ICONERROR) kind = GTK_MESSAGE_ERROR;
    if ((type & 0xF0u) == MB_ICONWARNING) kind = GTK_MESSAGE_WARNING;
    // The text goes through "%s" so that a percent sign in it is not read as a format directive.
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_MODAL, kind,
                                            GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    // The text can be selected and copied (a path to check, an address to open by hand).
    GList* parts = gtk_container_get_children(
        GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))));
    for (GList* p = parts; p; p = p->next)
      if (GTK_IS_LABEL(p->data)) gtk_label_set_selectable(GTK_LABEL(p->data), TRUE);
    // Frees the list cells only; the widgets in it belong to the box.
    g_list_free(parts);
    // Listed before its nested loop starts, so that CancelOnSignal can answer it. However the box
    // is closed, the result is IDOK.
    g_messageBoxes.push_back(box);
    gtk_dialog_run(GTK_DIALOG(box));
    g_messageBoxes.erase(std::find(g_messageBoxes.begin(), g_messageBoxes.end(), box));
    gtk_widget_destroy(box);
    return IDOK;
  }

  // Ends the dialog as Cancel would: through the procedure, or at once if it does not end.
  void Cancel() {
    Send(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
    // If the procedure ended the dialog itself, its result stands; IDCANCEL is forced only when it
    // left the dialog open.
    if (!ended_) End(IDCANCEL);
  }

 private:
  // Blocks a control's forwarding signal while the program changes it.
  struct Quiet {
    // Controls without a forwarding signal have handler 0 and are skipped. GLib counts blocks, so
    // nested Quiet objects on one control are fine, and the destructor lifts the block on every
    // return path.
    explicit Quiet(Control& c) : control(c) {
      if (control.handler) g_signal_handler_block(control.widget, control.handler);
    }
    ~Quiet() {
      if (control.handler) g_signal_handler_unblock(control.widget, control.handler);
    }
    Control& control;
  };

  Control* Scale(int id) {
    Control* c = Find(id);
    return c && GTK_IS_SCALE(c->widget) ? c : nullptr;
  }
  Control* Combo(int id) {
    Control* c = Find(id);
    return c && GTK_IS_COMBO_BOX_TEXT(c->widget) ? c : nullptr;
  }

  // The single way from a user action to the procedure. It drops messages before Run has set the
  // procedure and after End, so a late signal cannot reach a dialog that is finished.
  INT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc_ || ended_) return 0;
    return proc_(handle_, message, wParam, lParam);
  }

  // Dialog units to pixels: a quarter of the average character width across, an eighth of the
  // font height down.
  void MeasureFont() {
    PangoLayout* layout = gtk_widget_create_pango_layout(
        window_, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    PangoFontMetrics* metrics =
        pango_context_get_metrics(gtk_widget_get_pango_context(window_), nullptr, nullptr);
    // GTK sizes a label of N characters by the wider of the average letter and digit.
    int charUnits = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                             pango_font_metrics_get_approximate_digit_width(metrics));
    approxCharPx_ = std::max(1.0, charUnits / static_cast<double>(PANGO_SCALE));
    pango_font_metrics_unref(metrics);
    // The 52 letters give the average width as width / 52, rounded as Win32 does but kept as a
    // fraction. A width of 364 gives (14 + 1) / 2 = 7.5, and X(100) is then 187.5, rounded to 188.
    // With a font height of 16, Y(14) is 28.
    baseX_ = std::max(4.0, (width / 26.0 + 1.0) / 2.0);
    baseY_ = std::max(8, height);
  }
  int X(int du) const { return static_cast<int>(std::lround(du * baseX_ / 4.0)); }
  int Y(int du) const { return static_cast<int>(std::lround(du * baseY_ / 8.0)); }

  void Build(GtkWindow* owner) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), template_.title);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_window_set_position(GTK_WINDOW(window_),
                            owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    if (owner) gtk_window_set_transient_for(GTK_WINDOW(window_), owner);
    if (template_.id == kAboutDialogTemplate) gtk_widget_set_name(window_, "about-dialog");
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    // Must come before the first X or Y call, which would otherwise scale by the placeholder
    // values of baseX_ and baseY_.
    MeasureFont();

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, X(template_.width), Y(template_.height));
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    gtk_widget_show(fixed);

    // Tab follows the template's order, not the controls' positions (GTK's own order goes
    // row by row across both columns); a label's mnemonic moves to the next control that
    // takes focus.
    GList* focusChain = nullptr;
    // Labels whose mnemonic has no target yet. With two such labels followed by a check box, both
    // move the focus to the check box, and the list starts empty again for the next control.
    std::vector<GtkWidget*> waitingLabels;
    for (int i = 0; i < template_.controlCount; ++i) {
      const DialogControlTemplate& t = template_.controls[i];
      Control control;
      control.spec = &t;
      control.widget = Make(t, &control);
      // Make returns null for a picture that cannot be loaded; the dialog is then built without
      // it.
      if (!control.widget) continue;
      if (TakesFocus(t.kind)) {
        focusChain = g_list_append(focusChain, control.widget);
        for (GtkWidget* label : waitingLabels)
          gtk_label_set_mnemonic_widget(GTK_LABEL(label), control.widget);
        waitingLabels.clear();
      } else if (GtkWidget* label = MnemonicLabelOf(control.widget)) {
        waitingLabels.push_back(label);
      }
      if (t.kind != DialogControlKind::Bitmap)
        gtk_widget_set_size_request(control.widget, X(t.width), Y(t.height));
      gtk_fixed_put(GTK_FIXED(fixed), control.widget, X(t.x), Y(t.y));
      gtk_widget_show(control.widget);
      if (t.kind == DialogControlKind::DefaultPushButton) {
        // GTK accepts a widget as the window's default only if it is already marked as able to be
        // one.
        gtk_widget_set_can_default(control.widget, TRUE);
        gtk_window_set_default(GTK_WINDOW(window_), control.widget);
      }
      // The entry is a copy of the local Control, which is why the callbacks look controls up by
      // id and keep no pointer to it. Static controls all share one id and are left out of the
      // map.
      if (t.id != kStaticControlId) controls_[t.id] = control;
    }
    // The focus chain call is deprecated in later GTK 3 releases, and the macros silence that
    // warning. The container makes its own copy of the list, so ours is freed.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed), focusChain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(focusChain);
  }

  // The label of a label or group box whose text has a mnemonic, else null.
  static GtkWidget* MnemonicLabelOf(GtkWidget* widget) {
    GtkWidget* label =
        GTK_IS_FRAME(widget) ? gtk_frame_get_label_widget(GTK_FRAME(widget)) : widget;
    if (!label || !GTK_IS_LABEL(label)) return nullptr;
    // GTK reports GDK_KEY_VoidSymbol for a label without a mnemonic.
    return gtk_label_get_mnemonic_keyval(GTK_LABEL(label)) != GDK_KEY_VoidSymbol ? label : nullptr;
  }

  // Creates the widget of one template entry and connects its forwarding signal, storing the
  // handler id in `control` for Quiet. Nothing is sized or placed here; Build does that.
  GtkWidget* Make(const DialogControlTemplate& t, Control* control) {
    GtkWidget* w = nullptr;
    // Any other kind of control ends the run of radio buttons: radio, radio, group box, radio
    // gives a group of two and a separate group of one.
    if (t.kind != DialogControlKind::RadioButton) radioGroup_ = nullptr;
    bool mnemonic = false;
    const std::string text = MnemonicText(t.text, &mnemonic);
    // The About box's texts are prose, shown as written ('&' included).
    if (template_.id == kAboutDialogTemplate &&
        (t.kind == DialogControlKind::Label || t.kind == DialogControlKind::WrappedLabel))
      mnemonic = false;
    switch (t.kind) {
      case DialogControlKind::GroupBox: {
        w = gtk_frame_new(nullptr);
        GtkWidget* title =
            mnemonic ? gtk_label_new_with_mnemonic(text.c_str()) : gtk_label_new(t.text);
        gtk_widget_show(title);
        gtk_frame_set_label_widget(GTK_FRAME(w), title);
        break;
      }
      case DialogControlKind::Label:
      case DialogControlKind::WrappedLabel:
        w = mnemonic ? gtk_label_new_with_mnemonic(text.c_str()) : gtk_label_new(t.text);
        gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(w), 0.0f);
        if (t.kind == DialogControlKind::WrappedLabel) {
          // Wrapped at the template's width; a label asked only for its height (as the fixed
          // container does) must already know that width, or it measures itself one word wide.
          int chars = std::max(1, static_cast<int>(X(t.width) / approxCharPx_));
          gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
          gtk_label_set_width_chars(GTK_LABEL(w), chars);
          gtk_label_set_max_width_chars(GTK_LABEL(w), chars);
        }
        if (template_.id == kAboutDialogTemplate && t.kind == DialogControlKind::Label) {
          std::string markup = std::string("<b><big>") + t.text + "</big></b>";
          gtk_label_set_markup(GTK_LABEL(w), markup.c_str());
        }
        break;
      case DialogControlKind::CheckBox:
        w = gtk_check_button_new_with_mnemonic(text.c_str());
        control->handler = g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), this);
        break;
      case DialogControlKind::RadioButton:
        // Consecutive radio buttons share a group. GTK reports the button a click clears as
        // clicked too; only the one that ends up checked is forwarded.
        w = gtk_radio_button_new_with_mnemonic(radioGroup_, text.c_str());
        // Read again after each button, because joining changes the head of GTK's group list. A
        // null group makes the next button start a new one.
        radioGroup_ = gtk_radio_button_get_group(GTK_RADIO_BUTTON(w));
        control->handler = g_signal_connect(w, "clicked", G_CALLBACK(OnRadioClicked), this);
        break;
      case DialogControlKind::PushButton:
      case DialogControlKind::DefaultPushButton:
        w = gtk_button_new_with_mnemonic(text.c_str());
        control->handler = g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), this);
        break;
      case DialogControlKind::DropDownList:
        w = gtk_combo_box_text_new();
        control->handler = g_signal_connect(w, "changed", G_CALLBACK(OnChanged), this);
        break;
      case DialogControlKind::Trackbar:
        w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
        gtk_scale_set_digits(GTK_SCALE(w), 0);
        gtk_range_set_round_digits(GTK_RANGE(w), 0);
        control->handler = g_signal_connect(w, "change-value", G_CALLBACK(OnChangeValue), this);
        // A scale being dragged holds a grab and sees keys before the window, and would take
        // Escape as the end of the drag: it cancels the dialog there too.
        g_signal_connect(w, "key-press-event", G_CALLBACK(OnKey), this);
        break;
      case DialogControlKind::Bitmap:
        if (GdkPixbuf* picture = LoadBitmapResource(t.bitmapId)) {
          w = gtk_image_new_from_pixbuf(picture);
          // The image widget holds its own reference, so the one from LoadBitmapResource is given
          // back.
          g_object_unref(picture);
        }
        break;
    }
    // The callbacks receive only the widget and the dialog; this value is how IdOf finds out which
    // control acted.
    if (w) g_object_set_data(G_OBJECT(w), "quellorin-control-id", GINT_TO_POINTER(t.id));
    return w;
  }

  static int IdOf(GtkWidget* widget) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "quellorin-control-id"));
  }

  // GTK toggles a check box before connected "clicked" handlers run, so IsChecked already gives
  // the new state when the procedure gets the message.
  static void OnClicked(GtkWidget* widget, gpointer self) {
    auto* d = static_cast<GtkDialogControls*>(self);
    d->Send(WM_COMMAND, MakeWParam(static_cast<WORD>(IdOf(widget)), BN_CLICKED), 0);
  }

  static void OnRadioClicked(GtkWidget* widget, gpointer self) {
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) OnClicked(widget, self);
  }

  static void OnChanged(GtkWidget* widget, gpointer self) {
    auto* d = static_cast<GtkDialogControls*>(self);
    d->Send(WM_COMMAND, MakeWParam(static_cast<WORD>(IdOf(widget)), CBN_SELENDOK), 0);
  }

  // Runs before GTK moves the scale, so the range still holds the old position. It rounds and
  // clamps the requested value, picks the scroll code, moves the thumb itself and then notifies.
  // Returning TRUE stops GTK from applying its own unrounded value afterwards.
  static gboolean OnChangeValue(GtkRange* range, GtkScrollType scroll, gdouble value,
                                gpointer self) {
    auto* d = static_cast<GtkDialogControls*>(self);
    const int id = IdOf(GTK_WIDGET(range));
    Control* c = d->Find(id);
    if (!c) return FALSE;
    const int before = static_cast<int>(std::lround(gtk_range_get_value(range)));
    // On a scale from 0 to 10, a page step from 8 to 13 ends at 10 and is sent as TB_PAGEDOWN; a
    // drag to 3.6 ends at 4.
    const int after = std::clamp(static_cast<int>(std::lround(value)), c->rangeLow, c->rangeHigh);
    const bool lower = after < before;
    WORD code = TB_THUMBPOSITION;
    switch (scroll) {
      case GTK_SCROLL_STEP_BACKWARD:
      case GTK_SCROLL_STEP_FORWARD:
      case GTK_SCROLL_STEP_UP:
      case GTK_SCROLL_STEP_DOWN:
      case GTK_SCROLL_STEP_LEFT:
      case GTK_SCROLL_STEP_RIGHT: code = lower ? TB_LINEUP : TB_LINEDOWN; break;
      case GTK_SCROLL_PAGE_BACKWARD:
      case GTK_SCROLL_PAGE_FORWARD:
      case GTK_SCROLL_PAGE_UP:
      case GTK_SCROLL_PAGE_DOWN:
      case GTK_SCROLL_PAGE_LEFT:
      case GTK_SCROLL_PAGE_RIGHT: code = lower ? TB_PAGEUP : TB_PAGEDOWN; break;
      case GTK_SCROLL_JUMP: {
        // A drag or a click on the trough; the mouse wheel steps a line, as on a trackbar.
        GdkEvent* event = gtk_get_current_event();
        bool wheel = event && event->type == GDK_SCROLL;
        if (event) gdk_event_free(event);
        code = wheel ? (lower ? TB_LINEUP : TB_LINEDOWN) : TB_THUMBTRACK;
        break;
      }
      case GTK_SCROLL_START: code = TB_TOP; break;
      case GTK_SCROLL_END: code = TB_BOTTOM; break;
      default: break;
    }
    {
      Quiet quiet(*c);
      gtk_range_set_value(range, after);
    }
    // The thumb has moved by now, so TrackbarPos gives the new position inside the procedure; the
    // message does not carry it, its high word being 0. The lParam holds the control id, where
    // Win32 would pass a window handle.
    d->Send(WM_HSCROLL, MakeWParam(code, 0), id);
    return TRUE;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    // Uses Send and not Cancel, so a procedure that does not end on IDCANCEL keeps its dialog open
    // here.
    static_cast<GtkDialogControls*>(self)->Send(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
    return TRUE;  // the procedure ends the dialog; the window is destroyed after
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    static_cast<GtkDialogControls*>(self)->Send(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
    // Marks the key as handled, so one press is not processed further; every other key returned
    // FALSE above and goes on to GTK.
    return TRUE;
  }

  const DialogTemplate& template_;
  GtkWidget* window_ = nullptr;
  GSList* radioGroup_ = nullptr;  // the group the next radio button joins
  std::map<int, Control> controls_;
  double baseX_ = 6.0;
  double approxCharPx_ = 6.0;
  int baseY_ = 13;
  HWND handle_ = nullptr;
  DLGPROC proc_ = nullptr;
  GMainLoop* loop_ = nullptr;
  bool ended_ = false;
  INT_PTR result_ = 0;
};

// A null or unknown handle gives null, which callers treat as no owner or no dialog.
GtkDialogControls* OpenDialog(HWND dialog) {
  auto found = g_open.find(dialog);
  return found == g_open.end() ? nullptr : found->second;
}

// SIGTERM, SIGINT and SIGHUP while a dialog is open: every message box and dialog ends as Cancel
// would (nothing is stored), newest first, and the program goes on to its normal end.
gboolean CancelOnSignal(gpointer) {
  // A response only tells gtk_dialog_run to return. MessageBox erases its entry later, after this
  // callback has finished, so the iterators stay valid.
  for (auto box = g_messageBoxes.rbegin(); box != g_messageBoxes.rend(); ++box)
    gtk_dialog_response(GTK_DIALOG(*box), GTK_RESPONSE_DELETE_EVENT);
  // Cancel runs dialog procedures, so the walk uses a copied list and does not depend on g_open
  // staying unchanged.
  std::vector<GtkDialogControls*> open;
  for (const auto& [handle, dialog] : g_open) open.push_back(dialog);
  for (auto dialog = open.rbegin(); dialog != open.rend(); ++dialog) (*dialog)->Cancel();
  // Keeps the source installed, so a further signal is handled as well.
  return G_SOURCE_CONTINUE;
}

// The signal sources live while the outermost dialog is open.
class SignalWatch {
 public:
  SignalWatch() {
    if (depth_++ > 0) return;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
      sources_.push_back(g_unix_signal_add(signal, CancelOnSignal, nullptr));
  }
  ~SignalWatch() {
    if (--depth_ > 0) return;
    for (guint source : sources_) g_source_remove(source);
    sources_.clear();
  }

 private:
  static inline int depth_ = 0;
  static inline std::vector<guint> sources_;
};

// Needs an initialised GTK, since it asks for the default screen. The screen keeps its own
// reference to the provider, and the application priority lets these rules override the theme.
void AddStyle(const char* css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

// May be called again: after a success it returns at once and the styles are not added twice,
// while after a failure the next call tries again.
bool GtkDialogHost::Start() {
  if (started_) return true;
  if (!gtk_init_check(nullptr, nullptr)) return false;
  AddStyle(kCompactStyle);
  AddStyle(kAboutStyle);
  started_ = true;
  return true;
}

INT_PTR GtkDialogHost::RunModal(int templateId, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* dialog = FindDialogTemplate(templateId);
  if (!started_ || !dialog || !proc) return -1;
  GtkDialogControls* parent = OpenDialog(owner);
  // Declared before the controls, so it is destroyed after them and signals stay watched for the
  // dialog's whole life.
  SignalWatch signals;
  GtkDialogControls controls(*dialog, parent ? GTK_WINDOW(parent->Window()) : nullptr);
  return controls.Run(proc, param);
}

GtkDialogHost* InstallGtkDialogHost() {
  // Created on the first call and kept for the life of the process, so the pointer given to
  // SetDialogHost stays valid.
  static GtkDialogHost host;
  if (!host.Start()) return nullptr;
  SetDialogHost(&host);
  return &host;
}

bool GtkDialogControlRect(HWND dialog, int id, RECT* rect) {
  GtkDialogControls* d = OpenDialog(dialog);
  Control* c = d ? d->Find(id) : nullptr;
  if (!c || !rect) return false;
  int x = 0, y = 0;
  // Fails while the widgets are not realized, as before the dialog is first shown; *rect is then
  // left untouched.
  if (!gtk_widget_translate_coordinates(c->widget, d->Window(), 0, 0, &x, &y)) return false;
  GtkAllocation allocation;
  gtk_widget_get_allocation(c->widget, &allocation);
  *rect = RECT{x, y, x + allocation.width, y + allocation.height};
  return true;
}

unsigned long GtkDialogXWindow(HWND dialog) {
  GtkDialogControls* d = OpenDialog(dialog);
  if (!d) return 0;
  GdkWindow* window = gtk_widget_get_window(d->Window());
  // The GDK window is null until the dialog is realized, and on a display that is not X11, such as
  // Wayland, there is no X id to return.
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  return gdk_x11_window_get_xid(window);
}

void* GtkDialogControlWidget(HWND dialog, int id) {
  GtkDialogControls* d = OpenDialog(dialog);
  Control* c = d ? d->Find(id) : nullptr;
  return c ? c->widget : nullptr;
}
