#pragma once
// The operating-system services the program's code calls: windows and their messages, timers,
// the millisecond clock, message boxes, the cursor, monitors, instance lookup, module resources,
// the preview bitmap blit, the registry, temporary files, shell open, the version query and the
// local time. They are free functions in the global namespace with the names, arguments and
// result codes the code expects; each forwards to the host installed with SetOsHost
// (platform/os/os_host.h). Without a host every call fails quietly (null, 0 or an error code).

#include <cstddef>
#include <cstdint>

#include "platform/os/win_types.h"

// More opaque handles.
struct HKEY__;
struct HDC__;
struct HGDIOBJ__;
struct HMENU__;
struct HRSRC__;
struct HGLOBAL__;
using HKEY = HKEY__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBRUSH = HGDIOBJ__*;
using HMENU = HMENU__*;
using HRSRC = HRSRC__*;
using HGLOBAL = HGLOBAL__*;
using HANDLE = void*;

using ATOM = WORD;
using UINT_PTR = std::uintptr_t;
using REGSAM = DWORD;
using LPCSTR = const char*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Integer resource names and the stock cursor.
inline LPCSTR MAKEINTRESOURCEA(int id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
#define MAKEINTRESOURCE MAKEINTRESOURCEA
inline bool IS_INTRESOURCE(LPCSTR name) {
  return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// ---- windows -------------------------------------------------------------------------------

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_MINIMIZE = 0x20000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000u;
constexpr DWORD WS_EX_TOPMOST = 0x00000008u;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);
// Grows a client rectangle to the window rectangle of that style. A captioned window gets a
// frame of kWindowFrameBorder pixels on every side and a caption of kWindowCaptionHeight above;
// other styles are unchanged. CreateWindowExA takes the same frame off again, so a captioned
// window's client area is exactly the rectangle that was adjusted.
constexpr int kWindowFrameBorder = 3;
constexpr int kWindowCaptionHeight = 19;
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL hasMenu);
BOOL SetWindowTextA(HWND window, LPCSTR text);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
// Top-level window lookup: either argument may be null; a non-null one must match exactly.
HWND FindWindowA(LPCSTR className, LPCSTR title);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// ---- messages ------------------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM PBT_APMSUSPEND = 4;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// PeekMessageA never blocks; GetMessageA waits for a message and returns 0 for WM_QUIT and -1
// for an invalid window filter. A filter window of null means every window of the thread.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Waits until a message is queued (it stays queued) or timeoutMs passed (INFINITE: no limit).
// Only the form without handles exists: count 0, any wake mask. WAIT_OBJECT_0 when a message
// is there, WAIT_TIMEOUT when the time ran out.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD QS_ALLINPUT = 0x04FF;
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs,
                                DWORD wakeMask);
// Not in Win32: TRUE when nothing drawn in the window can be seen (unmapped, minimised or
// covered entirely by other windows), so drawing it is wasted.
BOOL IsWindowObscured(HWND window);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, as DispatchMessageA would.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- timers and time -----------------------------------------------------------------------

// A due timer arrives as WM_TIMER (wParam = id) when the queue holds nothing else. SetTimer
// with a window returns the id (non-zero), and replaces a timer of the same window and id.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);
// Milliseconds since an arbitrary start; wraps at 2^32.
DWORD timeGetTime();
void Sleep(DWORD ms);

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
// The local wall-clock time (the fake host returns the time a test set).
void GetLocalTime(SYSTEMTIME* time);

// ---- message boxes and cursor --------------------------------------------------------------

constexpr UINT MB_OK = 0x00000000u;
constexpr UINT MB_ICONERROR = 0x00000010u;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONWARNING = 0x00000030u;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040u;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
void InitCommonControls();

// ---- monitors ------------------------------------------------------------------------------

struct DISPLAY_DEVICEA {
  DWORD cb;  // 424
  char DeviceName[32];
  char DeviceString[128];
  DWORD StateFlags;
  char DeviceID[128];
  char DeviceKey[128];
};
static_assert(sizeof(DISPLAY_DEVICEA) == 424);

constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x00000001u;
constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 0x00000004u;
constexpr DWORD DISPLAY_DEVICE_MIRRORING_DRIVER = 0x00000008u;

struct DEVMODEA {
  char dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  POINT dmPosition;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
};

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// device null: the adapters; device named: that adapter's monitors.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info, DWORD flags);
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeIndex, DEVMODEA* mode);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
int GetSystemMetrics(int index);

// ---- module resources ----------------------------------------------------------------------

// Type names are matched without regard to case; names and types may be integer resources.
HMODULE GetModuleHandleA(LPCSTR moduleName);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL data);
BOOL FreeResource(HGLOBAL data);
LPCSTR GetCommandLineA();

// ---- bitmaps and the preview blit ----------------------------------------------------------

// Loads a BITMAP resource (a .bmp file image, 24 or 32 bits, bottom-up or top-down).
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

constexpr DWORD SRCCOPY = 0x00CC0020u;
constexpr int BLACK_BRUSH = 4;

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, void* out);
HGDIOBJ GetStockObject(int index);
// Copies from a memory DC holding a bitmap to a window's paint DC.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);
inline HGDIOBJ ToGdiObject(HBITMAP bitmap) { return reinterpret_cast<HGDIOBJ>(bitmap); }

// ---- registry (DWORD values under HKEY_CURRENT_USER) ---------------------------------------

inline HKEY const HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_DWORD = 4;

LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD reserved, char* keyClass, DWORD options,
                     REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegFlushKey(HKEY key);
LONG RegCloseKey(HKEY key);
// Not a Win32 call: the host's words for the last failed open or store of a key (where and why),
// for a message the user can act on; "" when it has none.
LPCSTR RegistryFailureText();

// ---- temporary files -----------------------------------------------------------------------

constexpr DWORD MAX_PATH = 260;
// The temporary folder with a trailing '/'; the length written, 0 on failure.
DWORD GetTempPathA(DWORD bufferLength, char* buffer);
// With unique 0: creates a new empty file <path><prefix up to 3 chars>XXXX.tmp and returns a
// non-zero number; 0 on failure. The buffer holds MAX_PATH characters.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, char* fileName);
BOOL DeleteFileA(LPCSTR fileName);

// ---- shell open, version -------------------------------------------------------------------

// Opens a document or address with the desktop's opener, started directly with an argument
// vector (never through a command interpreter). Returns a value above 32 on success.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int showCommand);

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // 148
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Never reports the Windows 9x platform.
BOOL GetVersionExA(OSVERSIONINFOA* info);
