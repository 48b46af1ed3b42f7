/*
 * Runs the start-up for the different command lines on a fake host and checks the mode, the
 * windows and the message boxes that result. Start carries out everything up to the point where
 * Run would take over, and canRun tells whether the saver may go on. Tests of an early end still
 * call Run, which must return without opening a device or a further window. startFailed then
 * separates a real failure from a quiet end, since canRun is false for both.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "platform/d3d8/trace/trace_environment.h"
#include "shell_test_support.h"

namespace {

class StartupTest : public ShellTest {
 protected:
  // The command line has to be in place first, because CreateSaverWindow takes the mode and the
  // host window from it.
  void Start(const std::string& commandLine) {
    host.SetCommandLine(commandLine);
    app.CreateSaverWindow(nullptr);
  }
  TraceEnvironment trace;
  RecordingApp app;
};

TEST_F(StartupTest, TestModeMakesA600By400CaptionedWindowAt50_50) {
  Start("quellorin /t");
  ASSERT_TRUE(app.canRun);
  const WindowRecord* w = host.Window(app.windows.mainWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Quellorin SS");
  EXPECT_EQ(w->style, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_EQ(w->exStyle, 0u);
  EXPECT_EQ(w->parent, nullptr);
  EXPECT_EQ(w->clientRect.left, 50);
  EXPECT_EQ(w->clientRect.top, 50);
  // The record above holds the client area in screen coordinates, while GetClientRect counts from
  // the area's own corner, so right and bottom are its width and height. The 600 by 400 is
  // therefore the inside of the window, without caption and border.
  RECT client{};
  GetClientRect(app.windows.mainWindow, &client);
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 400);
  EXPECT_TRUE(host.CursorHidden());
  EXPECT_EQ(host.Windows().size(), 1u);
}

TEST_F(StartupTest, StartUpRunsItsStagesInOrder) {
  Start("quellorin /s");
  EXPECT_EQ(app.calls, (std::vector<std::string>{"SetDefaults", "QueryShaderCaps"}));
  EXPECT_EQ(app.mode, RunMode::Saver);
  EXPECT_EQ(app.monitorCount, 1);
  EXPECT_EQ(app.monitors[0].window, app.windows.mainWindow);
}

struct InstanceCase {
  const char* className;
  const char* title;
  const char* commandLine;
};

void PrintTo(const InstanceCase& c, std::ostream* os) {
  *os << c.className << " / " << c.title << " / " << c.commandLine;
}

class AnotherInstance : public StartupTest, public ::testing::WithParamInterface<InstanceCase> {};

TEST_P(AnotherInstance, EndsAtOnceWithoutAWindowOrAMessage) {
  host.AddOtherProgramWindow(GetParam().className, GetParam().title);
  Start(GetParam().commandLine);
  EXPECT_FALSE(app.canRun);
  EXPECT_TRUE(host.Windows().empty());
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(host.Boxes().empty());
  EXPECT_FALSE(app.startFailed);  // a second instance is no failure
  EXPECT_EQ(trace.Log().Count("CreateDevice"), 0u);
}

// Either sign is enough: the saver's class name under any title, or the configuration window's
// title under another class. The last three cases show that an open configuration window also
// stops a start without a switch and a preview.
INSTANTIATE_TEST_SUITE_P(
    Windows, AnotherInstance,
    ::testing::Values(InstanceCase{"Quellorin SS", "anything", "q /s"},
                      InstanceCase{"Quellorin SS", "Quellorin SS", "q /t"},
                      InstanceCase{"GtkWindow", "Quellorin Configuration", "q /s"},
                      InstanceCase{"GtkWindow", "Quellorin Configuration", "q"},
                      InstanceCase{"GtkWindow", "Quellorin Configuration", "q /p 5"}));

TEST_F(StartupTest, ASimilarWindowIsNoInstance) {
  // Both strings only resemble the real ones, the class being shorter and the title longer, so
  // names must match as a whole.
  host.AddOtherProgramWindow("Quellorin", "Quellorin Configuration (old)");
  Start("quellorin /t");
  EXPECT_TRUE(app.canRun);
}

TEST_F(StartupTest, MissingDirect3DEndsEveryModeAfterTheListsMessage) {
  trace.SetDirect3DMissing(true);
  Start("quellorin /s");
  EXPECT_FALSE(app.canRun);
  EXPECT_TRUE(host.Windows().empty());
  // The box is already there before Run is called; it comes from start-up.
  EXPECT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(app.startFailed);  // the process ends with status 1
}

TEST_F(StartupTest, PreviewIsAChildOfTheHostAndWaitsHalfASecondForIt) {
  // The picture is slightly larger than the 152 by 112 host area; the window takes the size of the
  // area.
  std::vector<unsigned char> bmp = SolidBmp(155, 115, 1, 2, 3);
  host.AddResource("bitmap", kPreviewBitmapId, bmp.data(), bmp.size());
  HWND area = host.AddForeignWindow(152, 112);
  host.SetTime(1000);
  // The wait happens inside Start, which pumps messages until the timer fires: from 1000 to 1500
  // on the fake clock, with the picture painted meanwhile.
  Start("quellorin /p " + std::to_string(reinterpret_cast<std::uintptr_t>(area)));
  ASSERT_EQ(app.mode, RunMode::Preview);
  EXPECT_EQ(app.windows.hostWindow, area);
  const WindowRecord* w = host.Window(app.windows.mainWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parent, area);
  EXPECT_EQ(w->style, WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(w->clientRect.right - w->clientRect.left, 152);
  EXPECT_EQ(w->clientRect.bottom - w->clientRect.top, 112);
  EXPECT_FALSE(app.windows.previewWait);
  EXPECT_EQ(host.Now(), 1500u);  // the wait ended on the first tick of timer 1
  EXPECT_FALSE(host.HasTimer(app.windows.mainWindow, kPreviewWaitTimerId));
  EXPECT_EQ(host.Blits().size(), 1u);  // painted during the wait

  // The run dispatches messages only, until the host destroys the window.
  host.SetIdleStep(10);
  // The key press and the click fall due before the destroy at 3000. Neither may end the preview,
  // so Run has to last until then.
  host.Script(3000, app.windows.mainWindow, WM_DESTROY);
  host.Script(2000, app.windows.mainWindow, WM_KEYDOWN, 'A');
  host.Script(2100, app.windows.mainWindow, WM_LBUTTONDOWN);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_GE(host.Now(), 3000u);
  EXPECT_TRUE(app.elapsed.empty());
  EXPECT_EQ(trace.Log().Count("CreateDevice"), 0u);
  EXPECT_FALSE(app.Ended());
  EXPECT_FALSE(IsWindow(app.windows.mainWindow));
}

TEST_F(StartupTest, PreviewWithAHandleThatIsNoWindowEndsQuietly) {
  Start("quellorin /p 123456");
  EXPECT_EQ(app.windows.mainWindow, nullptr);
  EXPECT_TRUE(host.Windows().empty());
  EXPECT_EQ(app.Run(), 0);  // returns: no window means nothing could ever end the preview
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(StartupTest, ChangePasswordEndsQuietly) {
  Start("quellorin /a 77");
  EXPECT_EQ(app.mode, RunMode::ChangePassword);
  // The number is taken over as a handle without a window having to exist for it.
  EXPECT_EQ(app.windows.hostWindow, reinterpret_cast<HWND>(77));
  EXPECT_TRUE(host.Windows().empty());
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(host.Boxes().empty());
  EXPECT_TRUE(host.ShellOpens().empty());
}

TEST_F(StartupTest, ConfigureShowsTheDialogOfTheDialogModuleUnowned) {
  // The runner captures nothing, so it reports through statics. The owner starts as a non-null
  // value, so that finding null afterwards proves that null was passed.
  static int shown = 0;
  static HWND owner = reinterpret_cast<HWND>(1);
  static int dialogId = 0;
  SetConfigurationDialogRunner([](CSaverApp&, HINSTANCE, int id, HWND o) {
    ++shown;
    owner = o;
    dialogId = id;
    return 1;
  });
  // The handle after the colon is kept as the host window, yet the dialog is still shown without
  // an owner.
  Start("quellorin /c:5678");
  EXPECT_EQ(app.mode, RunMode::Configure);
  EXPECT_EQ(app.windows.hostWindow, reinterpret_cast<HWND>(5678));
  app.Run();
  // The runner is set for the whole process, so it is taken out again before other tests run.
  SetConfigurationDialogRunner(nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(dialogId, 2003);
  EXPECT_TRUE(host.Windows().empty());
}

}  // namespace
