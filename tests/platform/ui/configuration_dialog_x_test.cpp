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

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/embedded_resources.h"
#include "platform/os/headless/png_frame_writer.h"
#include "platform/os/sdl/sdl_os_host.h"
#include "platform/ui/gtk/gtk_config_dialog.h"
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
const int kReportedControls[] = {kShowFpsBox,     kShowTimeBox, kGammaTrackbar, kVolumeTrackbar,
                                 kEnableMusicBox, kAboutButton, kVisitButton,   kGrassBox,
                                 IDOK,            IDCANCEL,     kVideoModeList};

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
  void WriteExtraSettings() override {
    HKEY key = OpenSettingsKey(KEY_WRITE);
    if (!key) return;
    SetSettingsValue(key, "UseMoreGrass", StoredFlag(moreGrass));
    CloseSettingsKey(key, true);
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
  HWND dialog = app ? app->mainWindow : nullptr;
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

// Runs only as the child the tests below start (it needs their display and files).
TEST(GtkConfigurationDialogChild, RunsConfigureMode) {
  const char* layout = std::getenv(kLayoutVariable);
  if (!layout) GTEST_SKIP() << "the configuration dialog child of the X server tests";
  SdlOsHost host;
  ASSERT_TRUE(host.Start(false, kSaverWindowClass));
  std::size_t count = 0;
  const EmbeddedResource* table = EmbeddedResourceTable(&count);
  for (std::size_t i = 0; table && i < count; ++i)
    host.AddResource(table[i].type, table[i].id, table[i].data, table[i].size);
  host.SetCommandLine("quellorin /c");
  SetOsHost(&host);
  TraceEnvironment trace;
  DialogChildApp app;
  SetConfigurationDialogRunner(RunGtkConfigurationDialog);
  g_timeout_add(50, WriteLayoutWhenShown, const_cast<char*>(layout));
  SaverMain(nullptr);
  EXPECT_TRUE(app.canRun);
  SetConfigurationDialogRunner(nullptr);
  SetOsHost(nullptr);
}

struct Layout {
  unsigned long window = 0;
  std::map<int, RECT> controls;
};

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
    values[line.substr(0, eq)] = static_cast<DWORD>(std::strtoul(line.c_str() + eq + 1, nullptr, 10));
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
    XImage* image = XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image) {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(attributes.width) * attributes.height * 4);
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
  bool OpenDialog(Layout* layout, std::vector<std::string> extraEnv = {}) {
    std::string file = folder_ + "/layout.txt";
    std::remove(file.c_str());
    extraEnv.insert(extraEnv.end(),
                    {"DISPLAY=" + XServer::Get().display(), "XDG_CONFIG_HOME=" + folder_,
                     std::string(kLayoutVariable) + "=" + file, "ALSOFT_DRIVERS=null"});
    child_ = xtest::Spawn({"/proc/self/exe", "--gtest_filter=GtkConfigurationDialogChild.*"},
                          extraEnv);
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

  EXPECT_GT(Screenshot(XServer::Get().display(), layout.window, shots_ + "/configuration_dialog.png"),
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

// The pixels of one control's rectangle.
std::vector<std::uint8_t> ControlPixels(const Layout& layout, int id) {
  std::vector<std::uint8_t> all, part;
  int width = 0;
  Screenshot(XServer::Get().display(), layout.window, "", &all, &width);
  auto found = layout.controls.find(id);
  if (found == layout.controls.end() || width <= 0) return part;
  const RECT& r = found->second;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
      if (at + 4 <= all.size()) part.insert(part.end(), all.begin() + at, all.begin() + at + 4);
    }
  return part;
}

TEST_F(ConfigurationDialogOnX, TheMouseWheelMovesTheGammaThumbButStoresNothing) {
  ::mkdir((folder_ + "/orvandel").c_str(), 0755);
  { std::ofstream(SettingsFile()) << "[Quellorin]\nGmCntrl=77\n"; }
  Layout layout;
  ASSERT_TRUE(OpenDialog(&layout)) << "the dialog never appeared";
  std::vector<std::uint8_t> before = ControlPixels(layout, kGammaTrackbar);
  const RECT& r = layout.controls[kGammaTrackbar];
  Tool("xdotool mousemove --window " + std::to_string(layout.window) + " " +
       std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
       " click --repeat 5 --delay 50 4");
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(ControlPixels(layout, kGammaTrackbar), before) << "the thumb did not move";
  Click(layout, IDOK);
  ASSERT_EQ(xtest::WaitFor(child_, 10s), 0);
  child_ = -1;
  EXPECT_EQ(ReadSettingsFile(SettingsFile())["GmCntrl"], 77u);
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
    if (found.find("Width:") != std::string::npos) info = found;
    else if (xtest::WaitFor(child_, 25ms) != -1) break;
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
