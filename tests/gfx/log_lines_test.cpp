/*
 * Checks the text that device start-up and its failures leave in the event log. The fixture points
 * the application's log at a temporary file; a test then drives the stages and compares the
 * complete list of lines, so a missing, extra or reordered line fails.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/overlay.h"
#include "saver_fixture.h"

namespace {

using gfx_test::SaverFixture;

// The graphics device's progress and failure lines, as the event log writes them.
class LogLinesTest : public SaverFixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quellorin_log_XXXXXX";
    // mkstemp creates the file under a unique name; its descriptor is closed because the log opens
    // the file by path.
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    path = pattern;
    app->log.enabled = true;
    app->log.Open(path.c_str());
  }
  void TearDown() override { std::remove(path.c_str()); }

  // Splits on CR LF, so binary mode matters and a lone line feed stays inside its entry. Text
  // after the last CR LF is dropped.
  std::vector<std::string> Lines() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string all = text.str(), line;
    for (std::size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(all.substr(start, end - start));
    }
    return lines;
  }

  std::string path;
};

TEST_F(LogLinesTest, StartUpWritesEachStageInOrder) {
  AddInterfacePack({{"Notification\\Loader.jpg", gfx_test::EncodeSolidJpeg(8, 8, 9, 9, 9)}});
  CreateDeviceAt(800, 600);
  // Device creation does not load the digits, so this separate call supplies the last line.
  LoadDigitTextures(*app, app->device);
  const std::vector<std::string> expected = {
      "Log started",
      "\xD1reate D3D complete",  // the first letter is the byte 0xD1
      "Enumerate Device List complete",
      "Create D3D_Device Complete",
      "Init D3D_Device Complete",
      "Load Loading Texture complete.",
      "Draw Loading Screen complete.",
      "Unload Loading Data complete.",
      "",
      "Load Digit textures complete"};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(LogLinesTest, FailuresAreLogged) {
  // Two failures use up both the normal attempt and the safe-mode retry, giving one line for each.
  trace.Config().createDeviceFailures = 2;
  ASSERT_EQ(app->deviceList.EnumerateDevices(), 0);
  app->settings.UseDesktopSettings = FALSE;
  EXPECT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceNotCreated);
  // The desktop mode is queried when UseDesktopSettings is set, so this failure needs the switch
  // below.
  trace.Config().adapters[0].desktopModeFails = true;
  app->settings.UseDesktopSettings = TRUE;
  EXPECT_EQ(CreateRenderDevice(*app, app->windows.mainWindow), kDeviceNoDesktopMode);
  // Enumerating again creates a new Direct3D object, so the first is released and its pointer
  // cleared beforehand.
  app->deviceList.d3d->Release();
  app->deviceList.d3d = nullptr;
  trace.Config().failDeviceTypeFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  EXPECT_EQ(app->deviceList.EnumerateDevices(), kErrorNoCompatibleDevice);
  const std::vector<std::string> expected = {"Log started",
                                             "\xD1reate D3D complete",
                                             "Enumerate Device List complete",
                                             "Cant create HAL D3D_Device, try use safe mode.",
                                             "Cant create any HAL D3D_Device!",
                                             "Cant get Desktop DisplayMode!",
                                             "\xD1reate D3D complete",
                                             "Cant Enumerate Device List",
                                             "Could not find any compatible Direct3D\ndevices."};
  EXPECT_EQ(Lines(), expected);
}

}  // namespace
