// The GTK dialog back end in this process, on the tests' own Xvfb: what it forwards to the
// dialog procedure when a control is used (and that it forwards nothing when the program sets a
// control), and that the state the procedure sets is the state GTK shows.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os/fake/fake_os_host.h"
#include "platform/ui/dialog_templates.h"
#include "platform/ui/gtk/gtk_dialog_host.h"
#include "x_server.h"

namespace {

// One message as the procedure saw it, with wParam split into its two words; lParam is not kept.
// The defaulted comparison lets a test match a whole vector, so order and count matter as well as
// content.
struct Notification {
  UINT message;
  WORD low;
  WORD high;
  bool operator==(const Notification&) const = default;
};

void PrintTo(const Notification& n, std::ostream* os) {
  *os << "{" << n.message << ", " << n.low << ", " << n.high << "}";
}

// What the procedure received after WM_INITDIALOG, and the action the test runs inside the
// modal loop once the dialog is up.
std::vector<Notification> g_received;
// The dialog procedure is a plain function pointer and can capture nothing, so the test's action
// reaches it through this global. RunWith sets it and TearDown clears it.
std::function<void(HWND)> g_action;

// Fills the controls on WM_INITDIALOG and records everything else. Notifications provoked by the
// filling itself would be recorded too, since they arrive as other messages, and would break the
// exact comparisons in the tests.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(dialog, 1046, TBM_SETRANGE, TRUE, MakeLParam(10, 200));
    SendDlgItemMessageA(dialog, 1046, TBM_SETPOS, TRUE, 100);
    SendDlgItemMessageA(dialog, 1046, TBM_SETPAGESIZE, 0, 10);
    for (const char* text : {"first", "second", "third"}) {
      LRESULT item =
          SendDlgItemMessageA(dialog, 1047, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // The item data is 40 plus the index, so the three entries carry 40, 41 and 42 and a data
      // value can't be mistaken for an index.
      SendDlgItemMessageA(dialog, 1047, CB_SETITEMDATA, static_cast<WPARAM>(item), 40 + item);
    }
    SendDlgItemMessageA(dialog, 1047, CB_SETCURSEL, 0, 0);
    CheckDlgButton(dialog, 1044, BST_CHECKED);
    CheckDlgButton(dialog, 1110, BST_UNCHECKED);
    CheckDlgButton(dialog, 1111, BST_CHECKED);
    // The idle callback runs from the main loop, after this procedure has returned from
    // WM_INITDIALOG. It then ends the dialog with 7, which becomes the result of RunWith, and
    // removes itself so that the action runs once per dialog.
    g_idle_add(
        [](gpointer dialog) -> gboolean {
          HWND handle = static_cast<HWND>(dialog);
          if (g_action) g_action(handle);
          EndDialog(handle, 7);
          return G_SOURCE_REMOVE;
        },
        dialog);
    return FALSE;
  }
  g_received.push_back({message, LowWord(wParam), HighWord(wParam)});
  return FALSE;
}

class GtkDialogSignals : public ::testing::Test {
 protected:
  // Runs once per suite, so again for GtkScaleScroll, which inherits it. DISPLAY has to be set
  // before the install, because GTK reads it when it opens its display.
  static void SetUpTestSuite() {
    const std::string& display = xtest::XServer::Get().display();
    if (display.empty()) return;
    setenv("DISPLAY", display.c_str(), 1);
    host_ = InstallGtkDialogHost();
  }
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs.
    if (!host_) GTEST_SKIP() << "no X server for GTK";
    SetOsHost(&os_);
    g_received.clear();
  }
  void TearDown() override {
    // The action holds references to locals of the test body, which are gone by now.
    g_action = nullptr;
    SetOsHost(nullptr);
  }

  // Shows the configuration template, runs `action` once it is up, and ends it.
  INT_PTR RunWith(std::function<void(HWND)> action) {
    g_action = std::move(action);
    // The call is modal and returns only after EndDialog, so locals captured by reference stay
    // alive during the action and can be checked right after it.
    return DialogBoxParamA(nullptr, kConfigurationDialogTemplate, nullptr, RecordingProc, 0);
  }

  static GtkWidget* Widget(HWND dialog, int id) {
    return static_cast<GtkWidget*>(GtkDialogControlWidget(dialog, id));
  }

  static GtkDialogHost* host_;
  FakeOsHost os_;  // serves no resources: the pictures stay empty
};

GtkDialogHost* GtkDialogSignals::host_ = nullptr;

// The locals start with values the checks would reject, so an action that never ran fails the
// test. The radio pair goes to 1110 and back to 1111, which makes each button change in both
// directions without a notification.
TEST_F(GtkDialogSignals, ProgramSetControlsSendNothingAndShowTheirState) {
  bool checked = false, radio24 = true, radio12 = false;
  int selection = -1, position = 0;
  LRESULT data = 0;
  EXPECT_EQ(RunWith([&](HWND d) {
              CheckDlgButton(d, 1110, BST_CHECKED);
              CheckDlgButton(d, 1111, BST_UNCHECKED);
              CheckDlgButton(d, 1110, BST_UNCHECKED);
              CheckDlgButton(d, 1111, BST_CHECKED);
              SendDlgItemMessageA(d, 1047, CB_SETCURSEL, 2, 0);
              SendDlgItemMessageA(d, 1046, TBM_SETPOS, TRUE, 250);  // past the end
              checked = IsDlgButtonChecked(d, 1044) == BST_CHECKED;
              // The radio states are read from the GTK widgets, not through IsDlgButtonChecked, to
              // prove what is on screen.
              radio24 = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget(d, 1110)));
              radio12 = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget(d, 1111)));
              selection = static_cast<int>(SendDlgItemMessageA(d, 1047, CB_GETCURSEL, 0, 0));
              data = SendDlgItemMessageA(d, 1047, CB_GETITEMDATA, 2, 0);
              position = static_cast<int>(SendDlgItemMessageA(d, 1046, TBM_GETPOS, 0, 0));
            }),
            7);
  EXPECT_TRUE(g_received.empty());
  EXPECT_TRUE(checked);
  EXPECT_FALSE(radio24);
  EXPECT_TRUE(radio12);
  EXPECT_EQ(selection, 2);
  EXPECT_EQ(data, 42);
  EXPECT_EQ(position, 200);
}

// The box 1044 starts checked, so one click must leave it clear. These calls act on the widgets
// directly, as a user would, whereas the dialog functions in the test above must stay silent.
TEST_F(GtkDialogSignals, ClicksAreForwardedOnlyForTheButtonThatWasUsed) {
  bool boxAfter = true;
  RunWith([&](HWND d) {
    gtk_button_clicked(GTK_BUTTON(Widget(d, 1044)));
    boxAfter = IsDlgButtonChecked(d, 1044) == BST_CHECKED;
    gtk_button_clicked(GTK_BUTTON(Widget(d, 1110)));  // clears 1111: not forwarded
    gtk_button_clicked(GTK_BUTTON(Widget(d, 1063)));
    // The selection starts at 0, so choosing 1 is a real change.
    gtk_combo_box_set_active(GTK_COMBO_BOX(Widget(d, 1047)), 1);
  });
  EXPECT_FALSE(boxAfter);  // the box toggled itself before the procedure heard of it
  EXPECT_EQ(g_received, (std::vector<Notification>{{WM_COMMAND, 1044, BN_CLICKED},
                                                   {WM_COMMAND, 1110, BN_CLICKED},
                                                   {WM_COMMAND, 1063, BN_CLICKED},
                                                   {WM_COMMAND, 1047, CBN_SELENDOK}}));
}

struct ScrollCase {
  const char* name;
  GtkScrollType scroll;
  WORD code;
  int position;  // from 100, page 10, range 10..200
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class GtkScaleScroll : public GtkDialogSignals, public ::testing::WithParamInterface<ScrollCase> {};

// Emits the signal that GTK's key bindings use, so no key event has to be made. Every case opens a
// fresh dialog with the thumb at 100.
TEST_P(GtkScaleScroll, MovesTheThumbAndSendsTheTrackbarCode) {
  const ScrollCase& c = GetParam();
  int position = 0;
  RunWith([&](HWND d) {
    g_signal_emit_by_name(Widget(d, 1046), "move-slider", c.scroll);
    position = static_cast<int>(SendDlgItemMessageA(d, 1046, TBM_GETPOS, 0, 0));
  });
  EXPECT_EQ(g_received, (std::vector<Notification>{{WM_HSCROLL, c.code, 0}}));
  EXPECT_EQ(position, c.position);
}

// An arrow moves by 1 and a page by the 10 set through TBM_SETPAGESIZE, so 100 becomes 101, 99, 90
// or 110; Home and End go to the range's limits, 10 and 200. The names become part of the test
// names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Keys, GtkScaleScroll,
    ::testing::Values(ScrollCase{"ArrowRight", GTK_SCROLL_STEP_RIGHT, TB_LINEDOWN, 101},
                      ScrollCase{"ArrowLeft", GTK_SCROLL_STEP_LEFT, TB_LINEUP, 99},
                      ScrollCase{"PageUp", GTK_SCROLL_PAGE_BACKWARD, TB_PAGEUP, 90},
                      ScrollCase{"PageDown", GTK_SCROLL_PAGE_FORWARD, TB_PAGEDOWN, 110},
                      ScrollCase{"Home", GTK_SCROLL_START, TB_TOP, 10},
                      ScrollCase{"End", GTK_SCROLL_END, TB_BOTTOM, 200}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST_F(GtkDialogSignals, ADragIsAThumbTrack) {
  int position = 0;
  RunWith([&](HWND d) {
    gboolean handled = FALSE;
    // The signal returns a gboolean, so the emission needs a place to store it. The value 151.6
    // must be rounded to 152; cutting it off would give 151.
    g_signal_emit_by_name(Widget(d, 1046), "change-value", GTK_SCROLL_JUMP, 151.6, &handled);
    position = static_cast<int>(SendDlgItemMessageA(d, 1046, TBM_GETPOS, 0, 0));
  });
  EXPECT_EQ(g_received, (std::vector<Notification>{{WM_HSCROLL, TB_THUMBTRACK, 0}}));
  EXPECT_EQ(position, 152);
}

TEST_F(GtkDialogSignals, TheCloseBoxIsCancel) {
  RunWith([&](HWND d) {
    GtkWidget* window = gtk_widget_get_toplevel(Widget(d, 1044));
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the dialog's window would lose one it still needs.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    gtk_main_do_event(event);
    gdk_event_free(event);
  });
  EXPECT_EQ(g_received, (std::vector<Notification>{{WM_COMMAND, IDCANCEL, BN_CLICKED}}));
}

// Every control that takes the focus can be reached with Alt and a letter of its own: its own
// text's mnemonic, or that of the label or group box before it. No two share a letter.
TEST_F(GtkDialogSignals, EveryControlHasAMnemonicOfItsOwn) {
  std::vector<std::string> missing;
  std::vector<guint> keys;
  RunWith([&](HWND d) {
    const DialogTemplate* dialog = FindDialogTemplate(kConfigurationDialogTemplate);
    for (int i = 0; i < dialog->controlCount; ++i) {
      const DialogControlTemplate& t = dialog->controls[i];
      GtkWidget* widget = t.id == kStaticControlId ? nullptr : Widget(d, t.id);
      // A combo box is accepted even when it can't take the focus itself.
      if (!widget || (!gtk_widget_get_can_focus(widget) && !GTK_IS_COMBO_BOX(widget))) continue;
      guint key = GDK_KEY_VoidSymbol;
      GList* labels = gtk_widget_list_mnemonic_labels(widget);
      for (GList* l = labels; l; l = l->next)
        if (GTK_IS_LABEL(l->data) &&
            gtk_label_get_mnemonic_keyval(GTK_LABEL(l->data)) != GDK_KEY_VoidSymbol)
          key = gtk_label_get_mnemonic_keyval(GTK_LABEL(l->data));
      // Only the list belongs to the caller; the labels in it stay with their widgets.
      g_list_free(labels);
      if (key == GDK_KEY_VoidSymbol)
        missing.push_back(std::to_string(t.id));
      else
        keys.push_back(gdk_keyval_to_lower(key));
    }
  });
  EXPECT_TRUE(missing.empty()) << "without a mnemonic: " << ::testing::PrintToString(missing);
  std::vector<guint> sorted = keys;
  // Sorting puts equal letters side by side, which is all adjacent_find can detect: a, c, a
  // becomes a, a, c.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a letter is shared";
  // Guards against an empty pass: had no control been examined, both checks above would succeed.
  EXPECT_FALSE(keys.empty());
}

TEST_F(GtkDialogSignals, AnUnknownTemplateIsNotShown) {
  EXPECT_EQ(DialogBoxParamA(nullptr, 9999, nullptr, RecordingProc, 0), -1);
}

}  // namespace
