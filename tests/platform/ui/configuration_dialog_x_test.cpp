// The configuration dialog as a person uses it, on a real X server (an Xvfb this test starts):
// a child process runs Configure mode exactly as the program does (SDL os host with the embedded
// resources, the settings key file under $XDG_CONFIG_HOME, the GTK dialog runner) over a trace
// device list; the test finds the dialog by its title, clicks its controls with xdotool, takes
// screenshots of the dialog and the About box, and reads the settings file the child wrote.

#include <gtest/gtest.h>
// Xlib after GoogleTest: Xlib's macros (None, Bool ...) would break GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/gtk_dialog_runner.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/embedded_resources_host.h"
#include "platform/os/headless/png_frame_writer.h"
#include "platform/os/sdl/sdl_os_host.h"
#include "platform/ui/gtk/gtk_dialog_host.h"
#include "shell/config_dialog.h"
#include "shell/saver_app.h"
#include "shell/saver_entry.h"
#include "shell/saver_settings.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using xtest::XServer;

constexpr const char* kLayoutVariable = "QUELLORIN_DIALOG_LAYOUT";
constexpr int kGrassBox = 1112;
const int kReportedControls[] = {
    kShowFpsBox,  kShowTimeBox, kGammaTrackbar, kVolumeTrackbar, kEnableMusicBox, kAboutButton,
    kVisitButton, kGrassBox,    IDOK,           IDCANCEL,        kVideoModeList};
// Every control that can have the focus.
const int kFocusableControls[] = {kVideoModeList,
                                  kUseDesktopSettingsBox,
                                  kEnableMusicBox,
                                  kEnableSfxBox,
                                  kVolumeTrackbar,
                                  kGammaTrackbar,
                                  kAntialiasingList,
                                  kGrassBox,
                                  kShowFpsBox,
                                  kExitOnMouseMoveBox,
                                  kShowTimeBox,
                                  kClock24hRadio,
                                  kClock12hRadio,
                                  kVisitButton,
                                  kAboutButton,
                                  kRestoreDefaultsButton,
                                  IDOK,
                                  IDCANCEL};

// The child's application: the framework with a grass setting of its own on box 1112.
class DialogChildApp : public CSaverApp {
 public:
  bool moreGrass = true;
  void ReadExtraSettings() override {
    HKEY key = OpenSettingsKey(KEY_READ);
    if (!key) return;
    ApplyStoredFlag(QuerySettingsValue(key, "UseMoreGrass"), moreGrass);
    CloseSettingsKey(key, false);
  }
  bool WriteExtraSettings() override {
    HKEY key = OpenSettingsKey(KEY_WRITE);
    if (!key) return false;
    SetSettingsValue(key, "UseMoreGrass", StoredFlag(moreGrass));
    return CloseSettingsKey(key, true);
  }
  void ResetExtraSettings() override { moreGrass = true; }
  void InitExtraControls(HWND dialog) override {
    CheckDlgButton(dialog, kGrassBox, moreGrass ? BST_CHECKED : BST_UNCHECKED);
  }
  int OnExtraCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM) override {
    if (message == WM_COMMAND && LowWord(wParam) == kGrassBox) {
      moreGrass = !moreGrass;
      CheckDlgButton(dialog, kGrassBox, moreGrass ? BST_CHECKED : BST_UNCHECKED);
    }
    return 0;
  }
};

// Once the dialog is on screen, the child writes its X window and the rectangles of the
// controls the test clicks: "window XID" then "ID LEFT TOP RIGHT BOTTOM" lines.
gboolean WriteLayoutWhenShown(gpointer path) {
  CSaverApp* app = TheSaverApp();
  HWND dialog = app ? app->windows.mainWindow : nullptr;
  unsigned long window = GtkDialogXWindow(dialog);
  RECT ok{};
  if (!window || !GtkDialogControlRect(dialog, IDOK, &ok) || ok.right <= ok.left)
    return G_SOURCE_CONTINUE;
  std::string file = static_cast<const char*>(path);
  {
    std::ofstream out(file + ".part");
    out << "window " << window << "\n";
    for (int id : kReportedControls) {
      RECT r{};
      if (GtkDialogControlRect(dialog, id, &r))
        out << id << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
    }
  }
  std::rename((file + ".part").c_str(), file.c_str());
  return G_SOURCE_REMOVE;
}

// While the dialog is open the child also keeps a state file beside the layout: the control
// that has the focus, both thumbs' positions, the gamma label, and every message box open
// ("box TITLE" then its text with newlines as "|").
gboolean WriteStateEveryTick(gpointer path) {
  CSaverApp* app = TheSaverApp();
  HWND dialog = app ? app->windows.mainWindow : nullptr;
  GtkWidget* any = static_cast<GtkWidget*>(GtkDialogControlWidget(dialog, IDOK));
  if (!any) return G_SOURCE_CONTINUE;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(any)));
  int focusId = 0;
  for (int id : kFocusableControls) {
    // A combo box's focus is on the button inside it.
    GtkWidget* control = static_cast<GtkWidget*>(GtkDialogControlWidget(dialog, id));
    if (focus && control && (control == focus || gtk_widget_is_ancestor(focus, control)))
      focusId = id;
  }
  auto position = [&](int id) {
    GtkWidget* scale = static_cast<GtkWidget*>(GtkDialogControlWidget(dialog, id));
    return scale ? static_cast<int>(gtk_range_get_value(GTK_RANGE(scale))) : -1;
  };
  GtkWidget* label = static_cast<GtkWidget*>(GtkDialogControlWidget(dialog, kGammaLabel));
  std::string file = static_cast<const char*>(path);
  {
    std::ofstream out(file + ".part");
    out << "focus " << focusId << "\nvolume " << position(kVolumeTrackbar) << "\ngamma "
        << position(kGammaTrackbar) << "\nlabel "
        << (label ? gtk_label_get_text(GTK_LABEL(label)) : "") << "\n";
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
      gchar* text = nullptr;
      g_object_get(w->data, "text", &text, nullptr);
      std::string flat = text ? text : "";
      g_free(text);
      for (char& c : flat)
        if (c == '\n') c = '|';
      out << "box " << gtk_window_get_title(GTK_WINDOW(w->data)) << "\n" << flat << "\n";
    }
    g_list_free(windows);
  }
  std::rename((file + ".part").c_str(), file.c_str());
  return G_SOURCE_CONTINUE;
}

// Runs only as the child the tests below start (it needs their display and files).
TEST(GtkConfigurationDialogChild, RunsConfigureMode) {
  const char* layout = std::getenv(kLayoutVariable);
  if (!layout) GTEST_SKIP() << "the configuration dialog child of the X server tests";
  SdlOsHost host;
  ASSERT_TRUE(host.Start(false, kSaverWindowClass));
  AddEmbeddedResources(host);
  host.SetCommandLine("quellorin /c");
  SetOsHost(&host);
  TraceEnvironment trace;
  DialogChildApp app;
  SetConfigurationDialogRunner(RunGtkConfigurationDialog);
  g_timeout_add(50, WriteLayoutWhenShown, const_cast<char*>(layout));
  static std::string state;
  state = std::string(layout) + ".state";
  g_timeout_add(40, WriteStateEveryTick, state.data());
  SaverMain(nullptr);
  EXPECT_TRUE(app.canRun);
  SetConfigurationDialogRunner(nullptr);
  SetOsHost(nullptr);
}

struct Layout {
  unsigned long window = 0;
  std::map<int, RECT> controls;
};

struct DialogState {
  int focus = -1;
  int volume = -1;
  int gamma = -1;
  std::string label;
  std::vector<std::pair<std::string, std::string>> boxes;  // title, text ('|' for newlines)
};

bool ReadState(const std::string& file, DialogState* state) {
  std::ifstream in(file);
  std::string word;
  if (!(in >> word >> state->focus >> word >> state->volume >> word >> state->gamma >> word))
    return false;
  std::getline(in, state->label);
  if (!state->label.empty() && state->label[0] == ' ') state->label.erase(0, 1);
  std::string title, text;
  while (std::getline(in, title) && std::getline(in, text))
    if (title.rfind("box ", 0) == 0) state->boxes.push_back({title.substr(4), text});
  return true;
}

bool ReadLayout(const std::string& file, Layout* layout) {
  std::ifstream in(file);
  std::string word;
  if (!(in >> word) || word != "window" || !(in >> layout->window)) return false;
  int id = 0;
  RECT r{};
  while (in >> id >> r.left >> r.top >> r.right >> r.bottom) layout->controls[id] = r;
  return true;
}

std::map<std::string, DWORD> ReadSettingsFile(const std::string& file) {
  std::map<std::string, DWORD> values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || line[0] == '[' || line[0] == '#') continue;
    values[line.substr(0, eq)] =
        static_cast<DWORD>(std::strtoul(line.c_str() + eq + 1, nullptr, 10));
  }
  return values;
}

std::string FileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The window's contents as the X server shows them, written as a PNG; the number of distinct
// colours (0 when the window could not be read).
std::size_t Screenshot(const std::string& display, unsigned long window, const std::string& png,
                       std::vector<std::uint8_t>* pixels = nullptr, int* width = nullptr) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return 0;
  std::size_t colours = 0;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x, window, &attributes) && attributes.width > 0) {
    XImage* image =
        XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image) {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(attributes.width) *
                                     attributes.height * 4);
      std::map<unsigned long, int> seen;
      for (int y = 0; y < attributes.height; ++y)
        for (int px = 0; px < attributes.width; ++px) {
          unsigned long pixel = XGetPixel(image, px, y);
          seen[pixel] = 1;
          std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * attributes.width + px) * 4];
          out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
          out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
          out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
          out[3] = 255;
        }
      colours = seen.size();
      if (!png.empty()) WritePngFrame(png, attributes.width, attributes.height, rgba.data());
      if (pixels) *pixels = rgba;
      if (width) *width = attributes.width;
      XDestroyImage(image);
    }
  }
  XCloseDisplay(x);
  return colours;
}

class ConfigurationDialogOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (XServer::Get().display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    char pattern[] = "/tmp/qdialogxXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    shots_ = std::string(QUELLORIN_BUILD_DIR) + "/ui_screenshots";
    ::mkdir(shots_.c_str(), 0755);
  }
  void TearDown() override {
    xtest::Stop(child_);
    if (!folder_.empty() && !HasFailure()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }

  std::string SettingsFile() const { return folder_ + "/orvandel/quellorin.ini"; }
  std::string Tool(const std::string& command) { return XServer::Get().Run(command); }

  // Starts the child and waits for its dialog; false when it never showed.
  // `wrapper` (a command and its arguments) runs the child when given.
  bool OpenDialog(Layout* layout, std::vector<std::string> extraEnv = {},
                  std::vector<std::string> wrapper = {}) {
    std::string file = folder_ + "/layout.txt";
    std::remove(file.c_str());
    extraEnv.insert(extraEnv.end(),
                    {"DISPLAY=" + XServer::Get().display(), "XDG_CONFIG_HOME=" + folder_,
                     std::string(kLayoutVariable) + "=" + file, "ALSOFT_DRIVERS=null"});
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return false;
    wrapper.insert(wrapper.end(), {self, "--gtest_filter=GtkConfigurationDialogChild.*"});
    child_ = xtest::Spawn(wrapper, extraEnv);
    for (int i = 0; i < 400; ++i) {
      if (xtest::Exists(file) && ReadLayout(file, layout)) {
        std::this_thread::sleep_for(300ms);  // let the first frame be drawn
        return true;
      }
      if (xtest::WaitFor(child_, 25ms) != -1) return false;
    }
    return false;
  }

  void Click(const Layout& layout, int id, double across = 0.5) {
    auto found = layout.controls.find(id);
    ASSERT_NE(found, layout.controls.end()) << "no rectangle for control " << id;
    const RECT& r = found->second;
    int x = r.left + static_cast<int>((r.right - r.left) * across);
    int y = (r.top + r.bottom) / 2;
    Tool("xdotool mousemove --window " + std::to_string(layout.window) + " " + std::to_string(x) +
         " " + std::to_string(y) + " click 1");
    std::this_thread::sleep_for(200ms);
  }

  std::string WindowInfo(const std::string& name) {
    for (int i = 0; i < 200; ++i) {
      std::string info = Tool("xwininfo -name '" + name + "'");
      if (info.find("Width:") != std::string::npos) return info;
      std::this_thread::sleep_for(25ms);
    }
    return std::string();
  }

  // The child's latest state once `ready` holds for it (or the last one read after 5 s).
  DialogState State(const std::function<bool(const DialogState&)>& ready = nullptr) {
    DialogState state;
    for (int i = 0; i < 125; ++i) {
      DialogState read;
      if (ReadState(folder_ + "/layout.txt.state", &read)) {
        state = read;
        if (!ready || ready(state)) break;
      }
      std::this_thread::sleep_for(40ms);
    }
    return state;
  }

  // Keys typed into the dialog (xdotool key names, space-separated).
  void Keys(const Layout& layout, const std::string& keys) {
    Tool("xdotool mousemove --window " + std::to_string(layout.window) + " 3 3 key --delay 30 " +
         keys);
    std::this_thread::sleep_for(150ms);
  }

  // Tab until control `id` has the focus, each step waiting for the child to see the focus
  // move; false (and the stops seen) when it never gets there.
  ::testing::AssertionResult TabTo(const Layout& layout, int id) {
    std::vector<int> seen{State([](const DialogState& s) { return s.focus >= 0; }).focus};
    for (int i = 0; i < 30 && seen.back() != id; ++i) {
      const int before = seen.back();
      Keys(layout, "Tab");
      seen.push_back(State([&](const DialogState& s) { return s.focus != before; }).focus);
    }
    if (seen.back() == id) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "Tab never reached " << id << "; stops " << ::testing::PrintToString(seen);
  }

  // Ends a child that should still be open with Escape; its exit status.
  int CancelChild(const Layout& layout) {
    Keys(layout, "Escape");
    int status = xtest::WaitFor(child_, 10s);
    child_ = -1;
    return status;
  }

  std::string folder_;
  std::string shots_;
  pid_t child_ = -1;
};

TEST_F(ConfigurationDialogOnX, ClickedBoxAndGammaReachTheSettingsFileOnOk) {
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";

  // Another instance finds it by its title in the X tree.
  std::string info = WindowInfo("Quellorin Configuration");
  ASSERT_FALSE(info.empty());
  std::string id = info.substr(info.find("Window id:") + 11);
  EXPECT_EQ(std::stoul(id.substr(0, id.find(' ')), nullptr, 16), layout.window);
  setenv("DISPLAY", XServer::Get().display().c_str(), 1);
  {
    SdlOsHost probe;
    ASSERT_TRUE(probe.Start(false, "QuellorinTestProbe"));
    SetOsHost(&probe);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(FindWindowA(nullptr, kConfigurationTitle)),
              layout.window);
    SetOsHost(nullptr);
  }

  EXPECT_GT(
      Screenshot(XServer::Get().display(), layout.window, shots_ + "/configuration_dialog.png"),
      16u);

  Click(layout, kShowFpsBox);
  Click(layout, kGammaTrackbar, 0.8);  // a click on the trough moves the thumb there

  Click(layout, kAboutButton);
  std::string about = WindowInfo("About");
  ASSERT_FALSE(about.empty()) << "the About box never appeared";
  std::string aboutId = about.substr(about.find("Window id:") + 11);
  unsigned long aboutWindow = std::stoul(aboutId.substr(0, aboutId.find(' ')), nullptr, 16);
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(Screenshot(XServer::Get().display(), aboutWindow, shots_ + "/about_box.png"), 16u);
  Tool("xdotool mousemove --window " + std::to_string(aboutWindow) + " 5 5 key Escape");
  for (int i = 0; i < 100 && Tool("xwininfo -name About").find("Width:") != std::string::npos; ++i)
    std::this_thread::sleep_for(25ms);
  EXPECT_EQ(Tool("xwininfo -name About").find("Width:"), std::string::npos) << "About stayed open";

  Click(layout, IDOK);
  ASSERT_EQ(xtest::WaitFor(child_, 10s), 0) << "the dialog did not end with OK";
  child_ = -1;

  std::map<std::string, DWORD> values = ReadSettingsFile(SettingsFile());
  EXPECT_EQ(values.size(), 14u) << FileText(SettingsFile());
  EXPECT_EQ(values["ShowFPS"], 2u);
  EXPECT_GT(values["GmCntrl"], 100u);
  EXPECT_LE(values["GmCntrl"], 200u);
  EXPECT_EQ(values["ShowTime"], 2u);
  EXPECT_EQ(values["MusicVolume"], 31u);
  EXPECT_EQ(values["Width"], 800u);  // the trace device list has the default 800 x 600
  EXPECT_EQ(values["Height"], 600u);
  EXPECT_EQ(values["BitCount"], 32u);
  EXPECT_EQ(values["UseMoreGrass"], 2u);
}

TEST_F(ConfigurationDialogOnX, EscapeCancelsAndLeavesTheSettingsFileAlone) {
  ::mkdir((folder_ + "/orvandel").c_str(), 0755);
  { std::ofstream(SettingsFile()) << "[Quellorin]\nShowFPS=2\nGmCntrl=77\n"; }
  std::string before = FileText(SettingsFile());
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  Click(layout, kShowFpsBox);
  Click(layout, kGrassBox);
  Tool("xdotool mousemove --window " + std::to_string(layout.window) + " 3 3 key Escape");
  ASSERT_EQ(xtest::WaitFor(child_, 10s), 0) << "Escape did not end the dialog";
  child_ = -1;
  EXPECT_EQ(FileText(SettingsFile()), before);
}

// "Visit..." starts the desktop's opener directly with the home page as its one argument: an
// opener of the test's own, first on PATH, records what it was given.
TEST_F(ConfigurationDialogOnX, VisitStartsTheDesktopOpenerWithTheHomePage) {
  std::string bin = folder_ + "/bin";
  ::mkdir(bin.c_str(), 0755);
  std::string opener = bin + "/xdg-open";
  {
    std::ofstream script(opener);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << folder_ << "/opened.txt'\n";
  }
  ::chmod(opener.c_str(), 0755);
  const char* path = std::getenv("PATH");
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout, {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")}))
      << "the dialog never appeared";
  Click(layout, kVisitButton);
  std::string opened;
  for (int i = 0; i < 100 && opened.empty(); ++i) {
    std::this_thread::sleep_for(25ms);
    opened = FileText(folder_ + "/opened.txt");
  }
  EXPECT_EQ(opened, std::string("1\n") + QUELLORIN_HOMEPAGE + "\n");
  Click(layout, IDCANCEL);
  EXPECT_EQ(xtest::WaitFor(child_, 10s), 0);
  child_ = -1;
}

// How a user moves the thumbs: keys after a label's mnemonic (Alt+L Master Volume, Alt+G gamma),
// the wheel, a drag. Expected positions of -1 only ask that the thumb moved.
struct SliderWay {
  const char* name;
  const char* keys;   // typed first, if any
  int wheelOn;        // a trackbar the wheel turns up five notches over, or 0
  int dragOn;         // a trackbar dragged from 20 % to 80 % of its width, or 0
  int volume, gamma;  // expected afterwards (from 31 and 77)
};

void PrintTo(const SliderWay& w, std::ostream* os) { *os << w.name; }

class SliderOnX : public ConfigurationDialogOnX, public ::testing::WithParamInterface<SliderWay> {};

// Whatever moved a thumb, OK stores the value it shows and the gamma label says it.
TEST_P(SliderOnX, TheValueShownIsTheValueStored) {
  const SliderWay& way = GetParam();
  ::mkdir((folder_ + "/orvandel").c_str(), 0755);
  { std::ofstream(SettingsFile()) << "[Quellorin]\nGmCntrl=77\n"; }
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  if (way.keys[0]) Keys(layout, way.keys);
  if (way.wheelOn) {
    const RECT& r = layout.controls[way.wheelOn];
    Tool("xdotool mousemove --window " + std::to_string(layout.window) + " " +
         std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
         " click --repeat 5 --delay 50 4");
  }
  if (way.dragOn) {
    const RECT& r = layout.controls[way.dragOn];
    const std::string w = std::to_string(layout.window), y = std::to_string((r.top + r.bottom) / 2);
    auto x = [&](double f) {
      return std::to_string(r.left + static_cast<int>((r.right - r.left) * f));
    };
    Tool("xdotool mousemove --window " + w + " " + x(0.2) + " " + y +
         " mousedown 1 sleep 0.1 mousemove --window " + w + " " + x(0.5) + " " + y +
         " sleep 0.1 mousemove --window " + w + " " + x(0.8) + " " + y + " sleep 0.1 mouseup 1");
  }
  DialogState state = State([&](const DialogState& s) {
    return (way.volume < 0 ? s.volume != 31 || s.gamma != 77 : s.volume == way.volume) &&
           (way.gamma < 0 || s.gamma == way.gamma);
  });
  if (way.volume >= 0) {
    EXPECT_EQ(state.volume, way.volume);
  }
  if (way.gamma >= 0) {
    EXPECT_EQ(state.gamma, way.gamma);
  }
  EXPECT_TRUE(state.volume != 31 || state.gamma != 77) << "no thumb moved";
  EXPECT_EQ(state.label, "Gamma Control: " + std::to_string(state.gamma) + "%");
  Click(layout, IDOK);
  ASSERT_EQ(xtest::WaitFor(child_, 10s), 0);
  child_ = -1;
  std::map<std::string, DWORD> values = ReadSettingsFile(SettingsFile());
  EXPECT_EQ(values["MusicVolume"], static_cast<DWORD>(state.volume));
  EXPECT_EQ(values["GmCntrl"], static_cast<DWORD>(state.gamma));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SliderOnX,
    ::testing::Values(SliderWay{"ArrowKeys",
                                "alt+l Right Right Right Right Right Right Right Right Right Right "
                                "alt+g Left Left Left Left Left Left Left Left Left Left",
                                0, 0, 41, 67},
                      SliderWay{"PageKeys", "alt+l Page_Up alt+g Page_Down Page_Down", 0, 0, -1,
                                -1},
                      SliderWay{"HomeAndEnd", "alt+l End alt+g Home", 0, 0, 100, 10},
                      SliderWay{"Wheel", "", kGammaTrackbar, 0, 31, -1},
                      SliderWay{"Drag", "", 0, kVolumeTrackbar, -1, 77}),
    [](const ::testing::TestParamInfo<SliderWay>& info) { return std::string(info.param.name); });

// Tab goes down the left column, then the right one, then the buttons, and wraps. The video
// list is disabled (desktop settings are on) and the clock styles are one stop.
TEST_F(ConfigurationDialogOnX, TabFollowsTheColumnsThenTheButtons) {
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  const std::vector<int> order = {
      kUseDesktopSettingsBox, kEnableMusicBox,        kEnableSfxBox,  kVolumeTrackbar,
      kGammaTrackbar,         kAntialiasingList,      kGrassBox,      kShowFpsBox,
      kExitOnMouseMoveBox,    kShowTimeBox,           kClock12hRadio, kVisitButton,
      kAboutButton,           kRestoreDefaultsButton, IDOK,           IDCANCEL};
  ASSERT_TRUE(TabTo(layout, order[0]));
  std::vector<int> seen;
  for (std::size_t i = 0; i < order.size(); ++i) {
    int before = seen.empty() ? order[0] : seen.back();
    Keys(layout, "Tab");
    seen.push_back(State([&](const DialogState& s) { return s.focus != before; }).focus);
  }
  std::vector<int> expected(order.begin() + 1, order.end());
  expected.push_back(order[0]);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(CancelChild(layout), 0);
}

// Alt and a control's letter acts on it: a box toggles, a label moves to its control.
TEST_F(ConfigurationDialogOnX, MnemonicsReachTheirControls) {
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  Keys(layout, "alt+f alt+x");  // Show FPS on, Exit on Mouse move off
  for (auto [key, id] : {std::pair{"alt+l", kVolumeTrackbar}, std::pair{"alt+u", kAntialiasingList},
                         std::pair{"alt+g", kGammaTrackbar}}) {
    Keys(layout, key);
    EXPECT_EQ(State([&](const DialogState& s) { return s.focus == id; }).focus, id) << key;
  }
  Keys(layout, "alt+o");
  ASSERT_EQ(xtest::WaitFor(child_, 10s), 0) << "Alt+O did not press OK";
  child_ = -1;
  std::map<std::string, DWORD> values = ReadSettingsFile(SettingsFile());
  EXPECT_EQ(values["ShowFPS"], 2u);
  EXPECT_EQ(values["ExitOnMouseMove"], 1u);
}

class EscapeOnX : public ConfigurationDialogOnX, public ::testing::WithParamInterface<int> {};

// Escape cancels whichever control has the focus, and nothing is written.
TEST_P(EscapeOnX, CancelsFromTheFocusedControl) {
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  ASSERT_TRUE(TabTo(layout, GetParam()));
  Keys(layout, "Escape");
  EXPECT_EQ(xtest::WaitFor(child_, 5s), 0) << "Escape did not end the dialog";
  child_ = -1;
  EXPECT_FALSE(xtest::Exists(SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Controls, EscapeOnX,
                         ::testing::Values(kVolumeTrackbar, kGammaTrackbar, kAntialiasingList,
                                           kShowFpsBox, kClock12hRadio, kVisitButton, IDOK));

// Escape also cancels while a slider's thumb is held down with the mouse.
TEST_F(ConfigurationDialogOnX, EscapeCancelsDuringASliderDrag) {
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  const RECT& r = layout.controls[kGammaTrackbar];
  Tool("xdotool mousemove --window " + std::to_string(layout.window) + " " +
       std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
       " mousedown 1 sleep 0.2 key Escape");
  int status = xtest::WaitFor(child_, 5s);
  Tool("xdotool mouseup 1");
  EXPECT_EQ(status, 0) << "Escape did not end the dialog";
  if (status == -1) {
    EXPECT_EQ(xtest::WaitFor(child_, 5s), 0);
  }
  child_ = -1;
  EXPECT_FALSE(xtest::Exists(SettingsFile()));
}

class SignalOnX : public ConfigurationDialogOnX, public ::testing::WithParamInterface<int> {};

// A signal to end ends the dialog (with or without a message box over it) and writes nothing.
TEST_P(SignalOnX, EndsTheDialogWithoutWriting) {
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout, {"PATH=" + folder_})) << "the dialog never appeared";
  Click(layout, kShowFpsBox);
  Click(layout, kVisitButton);  // no opener on PATH: a message box opens over the dialog
  ASSERT_EQ(State([](const DialogState& s) { return !s.boxes.empty(); }).boxes.size(), 1u);
  kill(child_, GetParam());
  EXPECT_EQ(xtest::WaitFor(child_, 5s), 0) << "the dialog did not end on signal " << GetParam();
  child_ = -1;
  EXPECT_FALSE(xtest::Exists(SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnX, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// With the About box open over the dialog, a signal ends both.
TEST_F(ConfigurationDialogOnX, ASignalEndsTheAboutBoxAndTheDialogUnderIt) {
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  Click(layout, kShowFpsBox);
  Click(layout, kAboutButton);
  ASSERT_FALSE(WindowInfo("About").empty()) << "the About box never appeared";
  kill(child_, SIGTERM);
  EXPECT_EQ(xtest::WaitFor(child_, 5s), 0) << "the dialogs did not end";
  child_ = -1;
  EXPECT_FALSE(xtest::Exists(SettingsFile()));
}

// Without a desktop opener "Visit..." shows the address, where it can be selected and copied.
TEST_F(ConfigurationDialogOnX, VisitWithoutAnOpenerShowsTheAddress) {
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout, {"PATH=" + folder_})) << "the dialog never appeared";
  Click(layout, kVisitButton);
  DialogState state = State([](const DialogState& s) { return !s.boxes.empty(); });
  ASSERT_EQ(state.boxes.size(), 1u);
  EXPECT_EQ(state.boxes[0].first, "Quellorin");
  EXPECT_NE(state.boxes[0].second.find(QUELLORIN_HOMEPAGE), std::string::npos)
      << state.boxes[0].second;
  std::string info = WindowInfo("Quellorin");
  ASSERT_FALSE(info.empty());
  std::string id = info.substr(info.find("Window id:") + 11);
  std::this_thread::sleep_for(300ms);
  Screenshot(XServer::Get().display(), std::stoul(id.substr(0, id.find(' ')), nullptr, 16),
             shots_ + "/visit_without_opener.png");
  Tool("xdotool key Return");  // the box's OK; the dialog stays
  EXPECT_TRUE(State([](const DialogState& s) { return s.boxes.empty(); }).boxes.empty());
  EXPECT_EQ(CancelChild(layout), 0);
}

// OK that cannot save: a message box says so with the path and the system's reason, the dialog
// stays open, and nothing is written. Each case readies the folder, or wraps the child's start
// (a mount namespace with a full file system, an ordinary user where the test runs as root);
// a case the machine cannot set up is skipped.
struct SaveFailure {
  const char* name;
  const char* reason;
};

void PrintTo(const SaveFailure& f, std::ostream* os) { *os << f.name; }

class SaveFailureOnX : public ConfigurationDialogOnX,
                       public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailureOnX, OkShowsWhyAndTheDialogStaysOpen) {
  const SaveFailure& c = GetParam();
  const std::string settings = folder_ + "/orvandel";
  std::vector<std::string> wrapper;
  ::chmod(folder_.c_str(), 0777);
  if (std::string(c.name) == "FolderInPlaceOfTheFile") {
    ::mkdir(settings.c_str(), 0755);
    ::mkdir(SettingsFile().c_str(), 0755);
  } else if (std::string(c.name) == "ReadOnlyFolder") {
    ::mkdir(settings.c_str(), 0555);
    if (geteuid() == 0) {
      if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "cannot run the dialog as an ordinary user";
      wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
  } else {  // DiskFull
    ::mkdir(settings.c_str(), 0755);
    wrapper = {"unshare", "--mount", "--propagation", "private"};
    if (std::system("unshare --mount --propagation private true 2>/dev/null") != 0) {
      // An ordinary user may still have a user namespace to mount in.
      if (std::system("unshare --map-root-user --mount --propagation private true 2>/dev/null") !=
          0)
        GTEST_SKIP() << "no mount namespace for a small file system here";
      wrapper.insert(wrapper.begin() + 1, "--map-root-user");
    }
    wrapper.insert(wrapper.end(), {"sh", "-c",
                                   "mount -t tmpfs -o size=64k tmpfs '" + settings +
                                       "' && "
                                       "(dd if=/dev/zero of='" +
                                       settings + "/fill' bs=4k 2>/dev/null; true) && exec \"$@\"",
                                   "sh"});
  }
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout, {}, wrapper)) << "the dialog never appeared";
  Click(layout, kShowFpsBox);
  Click(layout, IDOK);
  DialogState state = State([](const DialogState& s) { return !s.boxes.empty(); });
  ASSERT_EQ(state.boxes.size(), 1u) << "no message box";
  const std::string& text = state.boxes[0].second;
  EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
  EXPECT_NE(text.find(settings), std::string::npos) << text;
  EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  EXPECT_EQ(xtest::WaitFor(child_, 100ms), -1) << "the dialog ended";
  std::string info = WindowInfo("Quellorin");
  if (!info.empty()) {
    std::string id = info.substr(info.find("Window id:") + 11);
    Screenshot(XServer::Get().display(), std::stoul(id.substr(0, id.find(' ')), nullptr, 16),
               shots_ + "/save_failure_" + c.name + ".png");
  }
  Tool("xdotool key Return");
  EXPECT_TRUE(State([](const DialogState& s) { return s.boxes.empty(); }).boxes.empty());
  EXPECT_EQ(xtest::WaitFor(child_, 100ms), -1) << "the dialog ended with the box";
  EXPECT_EQ(CancelChild(layout), 0);
  struct stat info2 {};
  EXPECT_TRUE(::stat(SettingsFile().c_str(), &info2) != 0 || S_ISDIR(info2.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailureOnX,
    ::testing::Values(SaveFailure{"FolderInPlaceOfTheFile", "not a regular file"},
                      SaveFailure{"ReadOnlyFolder", "Permission denied"},
                      SaveFailure{"DiskFull", "No space left on device"}),
    [](const ::testing::TestParamInfo<SaveFailure>& info) { return std::string(info.param.name); });

// Only the dialog's OK makes the settings file: a run of the scene and a cancelled dialog leave
// the configuration folder as it was, without even the folder.
TEST_F(ConfigurationDialogOnX, RunsOtherThanOkCreateNoSettingsFile) {
  std::string program = std::string(QUELLORIN_BUILD_DIR) + "/quellorin";
  ASSERT_TRUE(xtest::Exists(program)) << program;
  child_ = xtest::Spawn({program, "--headless", "--frames", "2", "--size", "160x120"},
                        {"XDG_CONFIG_HOME=" + folder_, "ALSOFT_DRIVERS=null"});
  EXPECT_EQ(xtest::WaitFor(child_, 60s), 0);
  child_ = -1;
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  Click(layout, kShowFpsBox);
  Click(layout, IDCANCEL);
  EXPECT_EQ(xtest::WaitFor(child_, 10s), 0);
  child_ = -1;
  EXPECT_FALSE(xtest::Exists(folder_ + "/orvandel"));
}

// The program itself: `quellorin /c` shows the same dialog (its layout taken from a child run
// of this test, cancelled), and a click on a box and OK reach the settings file. A build whose
// entry point installs no dialog runner ends at once, and the test is skipped.
TEST_F(ConfigurationDialogOnX, TheProgramShowsTheSameDialogAndOkStoresTheClickedBox) {
  std::string program = std::string(QUELLORIN_BUILD_DIR) + "/quellorin";
  ASSERT_TRUE(xtest::Exists(program)) << program;
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  std::string childInfo = WindowInfo("Quellorin Configuration");
  Tool("xdotool mousemove --window " + std::to_string(layout.window) + " 3 3 key Escape");
  ASSERT_EQ(xtest::WaitFor(child_, 10s), 0);
  child_ = -1;
  std::remove(SettingsFile().c_str());

  child_ = xtest::Spawn({program, "/c"}, {"DISPLAY=" + XServer::Get().display(),
                                          "XDG_CONFIG_HOME=" + folder_, "ALSOFT_DRIVERS=null"});
  std::string info;
  for (int i = 0; i < 400 && info.empty(); ++i) {
    std::string found = Tool("xwininfo -name 'Quellorin Configuration'");
    if (found.find("Width:") != std::string::npos)
      info = found;
    else if (xtest::WaitFor(child_, 25ms) != -1)
      break;
  }
  if (info.empty()) {
    child_ = -1;
    GTEST_SKIP() << "this build's entry point shows no configuration dialog";
  }
  std::this_thread::sleep_for(300ms);
  auto field = [](const std::string& text, const std::string& name) {
    std::size_t at = text.find(name);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
  };
  EXPECT_EQ(field(info, "Width:"), field(childInfo, "Width:"));
  EXPECT_EQ(field(info, "Height:"), field(childInfo, "Height:"));
  std::string id = info.substr(info.find("Window id:") + 11);
  layout.window = std::stoul(id.substr(0, id.find(' ')), nullptr, 16);
  Screenshot(XServer::Get().display(), layout.window, shots_ + "/program_configuration_dialog.png");

  Click(layout, kShowFpsBox);
  Click(layout, IDOK);
  ASSERT_EQ(xtest::WaitFor(child_, 10s), 0) << "the program did not end with OK";
  child_ = -1;
  std::map<std::string, DWORD> values = ReadSettingsFile(SettingsFile());
  EXPECT_EQ(values.size(), 14u) << FileText(SettingsFile());
  EXPECT_EQ(values["ShowFPS"], 2u);
  EXPECT_EQ(values["GmCntrl"], 100u);
}

}  // namespace
