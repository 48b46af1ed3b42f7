/*
 * Runs Win32-style window, message, timer, resource, bitmap, version and temporary-file calls and
 * checks their results. The fixture installs a fake host, registers a window class and creates one
 * window, whose procedure logs each message before default handling. Tests then post, send or
 * advance the fake clock, and pump the queue with Drain to see what arrives and in what order. The
 * log is a global that the fixture clears before it creates the window. Tests outside the fixture
 * either need no window or remove the host themselves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/desktop_opener.h"
#include "platform/os/fake/fake_os_host.h"
#include "support/solid_bmp.h"

namespace {

// A global because a window procedure is a plain function with no way to reach the fixture.
std::vector<UINT> g_seen;
// Logs before passing on, so messages sent from inside the default handler come after the one that
// caused them: WM_CLOSE, then WM_DESTROY.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back(message);
  return DefWindowProcA(window, message, wParam, lParam);
}

class OsLayerTest : public ::testing::Test {
 protected:
  OsLayerTest() {
    // The host must be in place before the class is registered, since calls made without one fail.
    // The destructor body takes it out again before the member itself is destroyed.
    SetOsHost(&host);
    g_seen.clear();
    WNDCLASSA c{};
    c.lpfnWndProc = RecordingProc;
    c.lpszClassName = "Probe";
    RegisterClassA(&c);
    // The class name differs in case from the registered one on purpose: the lookup ignores case.
    // WS_VISIBLE is what makes the first paint pending.
    window = CreateWindowExA(0, "probe", "Probe window", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                             nullptr, nullptr, nullptr, nullptr);
  }
  ~OsLayerTest() override { SetOsHost(nullptr); }

  // Empties the queue and returns the message numbers in the order they came out. Each message
  // must be dispatched too: a paint stays pending until the window procedure handles it, so the
  // loop would not end without that.
  std::vector<UINT> Drain() {
    std::vector<UINT> out;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      out.push_back(msg.message);
      DispatchMessageA(&msg);
    }
    return out;
  }

  FakeOsHost host;
  HWND window = nullptr;
};

TEST_F(OsLayerTest, CreationSendsCreateAndAskForAPaint) {
  ASSERT_NE(window, nullptr);
  // WM_CREATE is sent straight to the procedure during creation, so it is logged before anything
  // is pumped and does not show up in Drain.
  EXPECT_EQ(g_seen, std::vector<UINT>{WM_CREATE});
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_PAINT});  // validated by the default handler
  EXPECT_TRUE(Drain().empty());
}

TEST_F(OsLayerTest, PostedMessagesComeFirstThenQuitThenPaintThenDueTimers) {
  Drain();
  // The timer falls due first and the paint is asked for last, so the expected order can come only
  // from the kinds of message, not from when they were raised.
  SetTimer(window, 7, 100, nullptr);
  host.Advance(100);
  PostMessageA(window, WM_USER, 0, 0);
  PostQuitMessage(3);
  ShowWindow(window, SW_SHOW);
  MSG msg;
  std::vector<UINT> order;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    if (msg.message == WM_QUIT) {
      EXPECT_EQ(msg.wParam, 3u);
    }
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_QUIT, WM_PAINT, WM_TIMER}));
}

TEST_F(OsLayerTest, TimersFireOncePerPeriodAndStopWhenKilledOrTheWindowGoes) {
  Drain();
  SetTimer(window, 1, 500, nullptr);
  host.Advance(499);
  EXPECT_TRUE(Drain().empty());
  // The clock goes from 499 to 2499, past the deadlines at 500, 1000, 1500 and 2000, yet a single
  // WM_TIMER comes out.
  host.Advance(2000);  // late: one tick, not four
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_TIMER});
  EXPECT_TRUE(Drain().empty());
  host.Advance(500);
  // By 2999 another tick is due but not yet fetched; killing the timer has to drop it as well.
  KillTimer(window, 1);
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(KillTimer(window, 1));
  SetTimer(window, 2, 10, nullptr);
  DestroyWindow(window);
  host.Advance(50);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(OsLayerTest, GetMessageWaitsForTheNextTimerAndReportsAnEndedQueue) {
  Drain();
  SetTimer(window, 1, 500, nullptr);
  MSG msg;
  // With nothing queued, the call moves the fake clock to the timer's deadline instead of really
  // waiting, so Now is 500 afterwards.
  EXPECT_EQ(GetMessageA(&msg, window, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(host.Now(), 500u);
  KillTimer(window, 1);
  EXPECT_EQ(GetMessageA(&msg, window, 0, 0), 0);  // nothing can ever arrive
  EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x7777), 0, 0), -1);
}

TEST_F(OsLayerTest, FilteredPeekLeavesOtherMessagesQueued) {
  Drain();
  PostMessageA(window, WM_KEYDOWN, 1, 0);
  PostMessageA(window, WM_USER, 2, 0);
  MSG msg;
  // Equal lower and upper bounds let only WM_USER through, although the key message was posted
  // earlier.
  ASSERT_TRUE(PeekMessageA(&msg, window, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  // PM_NOREMOVE only looks, which is why the Drain below still finds the key message.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_KEYDOWN});
}

TEST_F(OsLayerTest, DefaultCloseDestroysTheWindow) {
  Drain();
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_seen.back(), WM_DESTROY);
  EXPECT_EQ(FindWindowA("PROBE", nullptr), nullptr);
}

TEST_F(OsLayerTest, FindWindowMatchesClassWithoutCaseAndTitleExactly) {
  EXPECT_EQ(FindWindowA("pRoBe", nullptr), window);
  EXPECT_EQ(FindWindowA(nullptr, "Probe window"), window);
  EXPECT_EQ(FindWindowA(nullptr, "probe window"), nullptr);
  EXPECT_EQ(FindWindowA("Probe", "Other"), nullptr);
  // Titles are searched across windows of other programs too, not just those created here.
  HWND other = host.AddOtherProgramWindow("Elsewhere", "Their title");
  EXPECT_EQ(FindWindowA(nullptr, "Their title"), other);
}

TEST_F(OsLayerTest, ResourcesAreFoundByTypeWithoutCaseAndById) {
  // LockResource must return this very address, not a copy, so the bytes have to outlive the
  // lookups.
  static const unsigned char pack[] = {1, 2, 3, 4, 5};
  host.AddResource("MEDIADATA", 453, pack, sizeof(pack));
  HMODULE module = GetModuleHandleA(nullptr);
  for (const char* type : {"MEDIADATA", "mediadata", "MediaData"}) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(453), type);
    ASSERT_NE(found, nullptr) << type;
    EXPECT_EQ(SizeofResource(module, found), 5u);
    EXPECT_EQ(LockResource(LoadResource(module, found)), pack);
  }
  // A name of # and digits stands for the numeric id; one with a letter among the digits, as
  // below, finds nothing.
  EXPECT_NE(FindResourceA(module, "#453", "MEDIADATA"), nullptr);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(452), "MEDIADATA"), nullptr);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(453), "SOUND"), nullptr);
  EXPECT_EQ(FindResourceA(module, "#4x3", "MEDIADATA"), nullptr);
}

// One way to spoil the good image: change a byte, then cut the length. The image has 54 header
// bytes and two rows of 8, 70 in all, so a keep of 1000 leaves it whole.
struct BadBitmap {
  const char* what;
  std::size_t keep;  // bytes of the good image kept
  int offset;        // byte to change, -1 for none
  unsigned char value;
};

void PrintTo(const BadBitmap& c, std::ostream* os) { *os << c.what; }

class BitmapDecoding : public ::testing::TestWithParam<BadBitmap> {};

std::vector<unsigned char> GoodBmp() {
  std::vector<unsigned char> out = SolidBmp(2, 2, 0, 0, 0);  // 24 bits, stride 8
  // Pixels start at byte 54 with the bottom row, and blue is the first byte of each.
  out[54] = 0xFF;                                            // bottom-left pixel blue
  return out;
}

TEST(Bitmaps, DecodesBottomUpBgrIntoTopDownRgb) {
  std::vector<unsigned char> bmp = GoodBmp();
  BitmapImage image;
  ASSERT_TRUE(DecodeBmpImage(bmp.data(), bmp.size(), &image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  // Bottom-left in the file is row 1, column 0 in memory; blue lands in the third byte.
  EXPECT_EQ(image.rgb[(1 * 2 + 0) * 3 + 2], 0xFF);
  EXPECT_EQ(image.rgb[0 * 3 + 2], 0x00);
}

TEST_P(BitmapDecoding, RefusesBrokenImagesWithoutReadingPastThem) {
  std::vector<unsigned char> bmp = GoodBmp();
  // The change comes before the cut, while every offset used is still inside the image.
  if (GetParam().offset >= 0) bmp[GetParam().offset] = GetParam().value;
  bmp.resize(std::min(bmp.size(), GetParam().keep));
  // A copy of exactly that size, so a read past it is caught by the sanitizers.
  std::vector<unsigned char> exact(bmp);
  BitmapImage image;
  EXPECT_FALSE(DecodeBmpImage(exact.data(), exact.size(), &image)) << GetParam().what;
}

// Header fields are little-endian, so one byte can do much: 0x40 at 11 moves the pixel offset from
// 54 to 16438, 0x7F at 25 makes the height 0x7F000002, and 0x10 at 15 makes the info size 4136.
// Keeping 60 bytes leaves 6 of the 16 pixel bytes.
INSTANTIATE_TEST_SUITE_P(Broken, BitmapDecoding,
                         ::testing::Values(BadBitmap{"pixels cut short", 60, -1, 0},
                                           BadBitmap{"header cut", 30, -1, 0},
                                           BadBitmap{"pixel offset past the end", 1000, 11, 0x40},
                                           BadBitmap{"8 bits per pixel", 1000, 28, 8},
                                           BadBitmap{"compressed", 1000, 30, 1},
                                           BadBitmap{"zero width", 1000, 18, 0},
                                           BadBitmap{"huge height", 1000, 25, 0x7F},
                                           BadBitmap{"info size beyond the file", 1000, 15, 0x10}));

TEST_F(OsLayerTest, AdjustedTestRectangleGivesTheSameClientArea) {
  RECT rect{50, 50, 650, 450};
  DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Grows the wanted 600 by 400 client area outwards by the frame and caption. Creation takes the
  // outer size, so the client area must come back at 50, 50 with its size unchanged.
  AdjustWindowRect(&rect, style, FALSE);
  EXPECT_LT(rect.left, 50);
  EXPECT_LT(rect.top, 50);
  HWND captioned =
      CreateWindowExA(0, "Probe", "t", style, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
  RECT client{};
  ASSERT_TRUE(GetClientRect(captioned, &client));
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 400);
  EXPECT_EQ(host.Window(captioned)->clientRect.left, 50);
  EXPECT_EQ(host.Window(captioned)->clientRect.top, 50);
}

TEST(OsLayer, VersionIsNeverTheOldConsumerPlatform) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOA small{};
  // The caller states the structure's size up front, and one too short to hold the structure is
  // refused.
  small.dwOSVersionInfoSize = 20;
  EXPECT_FALSE(GetVersionExA(&small));
}

TEST(OsLayer, TemporaryFilesAreCreatedEmptyWithUniqueNames) {
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
  EXPECT_EQ(folder[std::strlen(folder) - 1], '/');
  char first[MAX_PATH], second[MAX_PATH];
  // A unique number of 0 asks the call to pick a name and create the file, so both files exist and
  // must be deleted below.
  ASSERT_NE(GetTempFileNameA(folder, "basXYZ", 0, first), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "bas", 0, second), 0u);
  EXPECT_STRNE(first, second);
  EXPECT_NE(std::strstr(first, "/bas"), nullptr);
  EXPECT_NE(std::strstr(first, ".tmp"), nullptr);
  struct stat info {};
  ASSERT_EQ(stat(first, &info), 0);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_TRUE(DeleteFileA(first));
  EXPECT_TRUE(DeleteFileA(second));
  EXPECT_FALSE(DeleteFileA(first));
  char tiny[4];
  EXPECT_EQ(GetTempPathA(sizeof(tiny), tiny) > sizeof(tiny), true);  // the length it needs
}

TEST(OsLayer, DesktopOpenerTakesTheTargetAsOneArgumentAndRefusesOptions) {
  const char* argv[3];
  // Spaces, the semicolon and $HOME stay inside one argument, as no shell splits or expands them.
  // The third slot is the null that ends the list.
  ASSERT_TRUE(DesktopOpenerArguments("https://example.org/a b;rm -rf $HOME", argv));
  EXPECT_STREQ(argv[0], "xdg-open");
  EXPECT_STREQ(argv[1], "https://example.org/a b;rm -rf $HOME");
  EXPECT_EQ(argv[2], nullptr);
  EXPECT_FALSE(DesktopOpenerArguments("--help", argv));
  EXPECT_FALSE(DesktopOpenerArguments("", argv));
  EXPECT_FALSE(DesktopOpenerArguments(nullptr, argv));
}

TEST(OsLayer, WithoutAHostEveryCallFailsQuietly) {
  SetOsHost(nullptr);
  EXPECT_EQ(timeGetTime(), 0u);
  EXPECT_EQ(FindWindowA("x", nullptr), nullptr);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // Starts out non-null so that the check below proves the failed call cleared it.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_NE(
      RegCreateKeyExA(HKEY_CURRENT_USER, "a", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OK), 0);
}

}  // namespace
