// The free os functions: each forwards to the installed host, or fails quietly without one.
// Rectangle arithmetic and temporary files need no host and are done here.

#include "platform/os/win_api.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/os_host.h"

namespace {
// Not owned: the pointer is only stored here and never deleted, so the host must stay alive for as
// long as these functions may be called. While it is null, each forwarder returns its own failure
// value.
OsHost* g_host = nullptr;

// The module handle every resource lookup accepts: the program has one module.
HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000)); }
}  // namespace

// Replaces the pointer and nothing more: the earlier host is neither told nor destroyed. Passing
// null brings back the behaviour without a host.
void SetOsHost(OsHost* host) { g_host = host; }
OsHost* CurrentOsHost() { return g_host; }

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (!g_host || !windowClass) return 0;
  return g_host->RegisterClass(*windowClass);
}

// The menu and instance arguments are dropped; the host receives all the others in the same order.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE, void* param) {
  if (!g_host) return nullptr;
  return g_host->CreateWindow(exStyle, className, title, style, x, y, width, height, parent, param);
}

BOOL DestroyWindow(HWND window) { return g_host ? g_host->DestroyWindow(window) : FALSE; }
BOOL IsWindow(HWND window) { return g_host ? g_host->IsWindow(window) : FALSE; }
BOOL GetClientRect(HWND window, RECT* rect) {
  return (g_host && rect) ? g_host->GetClientRect(window, rect) : FALSE;
}

// Turns a wanted client rectangle into the outer window rectangle, in place. A captioned window
// whose client area is 0,0,640,480 gets left and top of minus the border, with the caption height
// taken off the top as well, and right and bottom of 640 and 480 plus the border. Other styles
// leave the rectangle as it is and still return TRUE.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
  if (!rect) return FALSE;
  // WS_CAPTION is made of two style bits in Win32, one of them WS_BORDER, so the whole mask is
  // compared; a border alone must not count as a caption.
  if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD)) {
    rect->left -= kWindowFrameBorder;
    rect->right += kWindowFrameBorder;
    rect->top -= kWindowFrameBorder + kWindowCaptionHeight;
    rect->bottom += kWindowFrameBorder;
  }
  return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return g_host ? g_host->SetWindowText(window, text) : FALSE;
}
BOOL ShowWindow(HWND window, int command) {
  return g_host ? g_host->ShowWindow(window, command) : FALSE;
}
// Paints nothing and sends no message; the result only tells whether the window exists.
BOOL UpdateWindow(HWND window) { return IsWindow(window); }
HWND FindWindowA(LPCSTR className, LPCSTR title) {
  return g_host ? g_host->FindWindow(className, title) : nullptr;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!g_host || !msg) return FALSE;
  return g_host->PeekMessage(msg, window, filterMin, filterMax, removeFlags);
}
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  // Win32's error result for GetMessage, distinct from the 0 that means WM_QUIT. A loop that tests
  // only for non-zero would take it for a message, so callers have to check for -1.
  if (!g_host || !msg) return -1;
  return g_host->GetMessage(msg, window, filterMin, filterMax);
}
// The handles, their count and the wake mask are ignored: only the host's message wait can end the
// call early. WAIT_OBJECT_0 therefore means that a message is there, as it does in Win32 when no
// handles are passed. Without a host the timeout is reported at once, without waiting.
DWORD MsgWaitForMultipleObjects(DWORD, const HANDLE*, BOOL, DWORD timeoutMs, DWORD) {
  if (!g_host) return WAIT_TIMEOUT;
  return g_host->WaitMessage(timeoutMs) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
BOOL IsWindowObscured(HWND window) {
  return g_host && g_host->IsWindowObscured(window) ? TRUE : FALSE;
}
// Posts no character message; it only answers whether the message was a key press.
BOOL TranslateMessage(const MSG* msg) { return msg != nullptr && msg->message == WM_KEYDOWN; }
LRESULT DispatchMessageA(const MSG* msg) {
  return (g_host && msg) ? g_host->DispatchMessage(*msg) : 0;
}
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_host ? g_host->PostMessage(window, message, wParam, lParam) : FALSE;
}
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_host ? g_host->SendMessage(window, message, wParam, lParam) : 0;
}
void PostQuitMessage(int exitCode) {
  if (g_host) g_host->PostQuitMessage(exitCode);
}
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_host ? g_host->DefWindowProc(window, message, wParam, lParam) : 0;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) {
  return g_host ? g_host->SetTimer(window, id, periodMs, callback) : 0;
}
BOOL KillTimer(HWND window, UINT_PTR id) { return g_host ? g_host->KillTimer(window, id) : FALSE; }
// Without a host the clock stays at 0, so a loop waiting for time to pass would not end.
DWORD timeGetTime() { return g_host ? g_host->TimeMs() : 0; }
void Sleep(DWORD ms) {
  if (g_host) g_host->Sleep(ms);
}
void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  if (g_host) {
    g_host->GetLocalTime(time);
  } else {
    // Cleared so that the caller does not read an uninitialised structure.
    std::memset(time, 0, sizeof(*time));
  }
}

// The host gets empty strings in place of null ones. The 0 returned without a host matches no
// button.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return g_host ? g_host->MessageBox(owner, text ? text : "", caption ? caption : "", type) : 0;
}
HCURSOR SetCursor(HCURSOR cursor) { return g_host ? g_host->SetCursor(cursor) : nullptr; }
int ShowCursor(BOOL show) { return g_host ? g_host->ShowCursor(show) : 0; }

// Cursors and icons are not drawn by the program itself; a non-null token stands for the
// standard arrow and for the program's icon resource so the class record is complete.
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  // The name pointer itself serves as the handle, so nothing is loaded and nothing has to be
  // freed.
  return name ? reinterpret_cast<HCURSOR>(const_cast<char*>(name)) : nullptr;
}
HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (!g_host || !name) return nullptr;
  HRSRC found = g_host->FindResource(name, MAKEINTRESOURCEA(14));  // group icon
  // Falls back to a resource filed under a type name instead of the numeric type. Either way the
  // resource handle is returned as the icon handle.
  if (!found) found = g_host->FindResource(name, "ICON");
  return found ? reinterpret_cast<HICON>(found) : nullptr;
}
void InitCommonControls() {}

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info, DWORD) {
  if (!g_host || !info) return FALSE;
  return g_host->EnumDisplayDevices(device, index, info);
}
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeIndex, DEVMODEA* mode) {
  if (!g_host || !mode) return FALSE;
  return g_host->EnumDisplaySettings(device, modeIndex, mode);
}
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!g_host || !rect) return nullptr;
  return g_host->MonitorFromRect(*rect, flags);
}
int GetSystemMetrics(int index) { return g_host ? g_host->GetSystemMetrics(index) : 0; }

// Only a null name, meaning the program itself, gives a handle; any named module counts as not
// loaded.
HMODULE GetModuleHandleA(LPCSTR moduleName) { return moduleName ? nullptr : ProgramModule(); }
HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
  if (!g_host || !name || !type) return nullptr;
  return g_host->FindResource(name, type);
}
// The handle is the address of the resource's bytes, which is why LockResource can return it
// unchanged. The const is cast away only to fit the handle type; the host hands the bytes out as
// read-only.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!g_host || !resource) return nullptr;
  return reinterpret_cast<HGLOBAL>(const_cast<void*>(g_host->ResourceData(resource)));
}
DWORD SizeofResource(HMODULE, HRSRC resource) {
  return (g_host && resource) ? g_host->ResourceSize(resource) : 0;
}
void* LockResource(HGLOBAL data) { return data; }
// LoadResource allocates nothing here, so there is nothing to release. In Win32, zero is this
// function's success value.
BOOL FreeResource(HGLOBAL) { return FALSE; }
LPCSTR GetCommandLineA() { return g_host ? g_host->CommandLine() : ""; }

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR name) {
  return (g_host && name) ? g_host->LoadBitmap(name) : nullptr;
}
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  return (g_host && paint) ? g_host->BeginPaint(window, paint) : nullptr;
}
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  return (g_host && paint) ? g_host->EndPaint(window, paint) : FALSE;
}
HDC CreateCompatibleDC(HDC dc) { return g_host ? g_host->CreateCompatibleDC(dc) : nullptr; }
BOOL DeleteDC(HDC dc) { return g_host ? g_host->DeleteDC(dc) : FALSE; }
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  return g_host ? g_host->SelectObject(dc, object) : nullptr;
}
// The handle goes on as a bitmap without any check of its kind.
BOOL DeleteObject(HGDIOBJ object) {
  return g_host ? g_host->DeleteBitmap(reinterpret_cast<HBITMAP>(object)) : FALSE;
}
int GetObjectA(HGDIOBJ object, int size, void* out) {
  // A buffer too small for a whole BITMAP is refused before anything is written; a larger one gets
  // just the BITMAP at its start.
  if (!g_host || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
  return g_host->GetBitmapInfo(reinterpret_cast<HBITMAP>(object), static_cast<BITMAP*>(out));
}
// The handles are made-up numbers, not pointers: index 4 gives 0x1004. They must never be
// dereferenced.
HGDIOBJ GetStockObject(int index) {
  return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x1000 + index));
}
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
  return g_host ? g_host->BitBlt(target, x, y, width, height, source, sourceX, sourceY, rop)
                : FALSE;
}

// Opens an existing key only. The result is nulled before the host is looked for, so a caller
// without a host is left with a null handle, not an old one.
LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!g_host) return ERROR_FILE_NOT_FOUND;
  return g_host->RegOpenKey(parent, subKey ? subKey : "", access, false, result, nullptr);
}
// Takes the same host call as RegOpenKeyExA, but with creation allowed and the disposition passed
// through. Without a host the error is a refusal, since a missing key is no reason for a create to
// fail.
LONG RegCreateKeyExA(HKEY parent, LPCSTR subKey, DWORD, char*, DWORD, REGSAM access, void*,
                     HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!g_host) return ERROR_ACCESS_DENIED;
  return g_host->RegOpenKey(parent, subKey ? subKey : "", access, true, result, disposition);
}
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (!g_host) return ERROR_INVALID_HANDLE;
  return g_host->RegQueryValue(key, name ? name : "", type, data, size);
}
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!g_host) return ERROR_INVALID_HANDLE;
  return g_host->RegSetValue(key, name ? name : "", type, data, size);
}
LONG RegFlushKey(HKEY key) { return g_host ? g_host->RegFlushKey(key) : ERROR_INVALID_HANDLE; }
LONG RegCloseKey(HKEY key) { return g_host ? g_host->RegCloseKey(key) : ERROR_INVALID_HANDLE; }
LPCSTR RegistryFailureText() { return g_host ? g_host->RegistryFailure() : ""; }

DWORD GetTempPathA(DWORD bufferLength, char* buffer) {
  const char* dir = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR is passed over. The directory thus has at least one
  // character, which the look at its last one below relies on.
  if (!dir || dir[0] != '/') dir = "/tmp";
  std::size_t length = std::strlen(dir);
  bool slash = dir[length - 1] == '/';
  std::size_t needed = length + (slash ? 0 : 1);
  // The two results count differently, as in Win32: success gives the length without the
  // terminator, a short buffer gives the size needed with it. For "/tmp", a buffer of 6 receives
  // "/tmp/" and returns 5; a buffer of 5 is left untouched and returns 6.
  if (!buffer || needed + 1 > bufferLength) return static_cast<DWORD>(needed + 1);
  std::memcpy(buffer, dir, length);
  if (!slash) buffer[length] = '/';
  buffer[needed] = '\0';
  return static_cast<DWORD>(needed);
}

// The caller's buffer must hold MAX_PATH bytes, because no size is passed in. A result of 0 means
// failure.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, char* fileName) {
  if (!path || !fileName) return 0;
  char shortPrefix[4] = {0, 0, 0, 0};
  // At most three characters are copied, so the fourth byte stays zero and ends the string.
  if (prefix) std::strncpy(shortPrefix, prefix, 3);
  std::size_t length = std::strlen(path);
  const char* separator = (length > 0 && path[length - 1] == '/') ? "" : "/";
  // A number given by the caller only forms a name; no file is created or looked for. The name
  // uses the low 16 bits while the result is the full number: 0x1A2B3 yields "A2B3.tmp" after the
  // prefix and returns 0x1A2B3.
  if (unique != 0) {
    int n = std::snprintf(fileName, MAX_PATH, "%s%s%s%X.tmp", path, separator, shortPrefix,
                          unique & 0xFFFFu);
    return (n > 0 && n < static_cast<int>(MAX_PATH)) ? unique : 0;
  }
  // Pick a free name and create it empty; O_EXCL makes the claim atomic.
  unsigned start = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(timeGetTime());
  // Tries each 16-bit number at most once, wrapping at the top: a start of 0xFFFE goes on to
  // 0xFFFF, then 0, then 1, which is written as "0001".
  for (unsigned attempt = 0; attempt < 0x10000u; ++attempt) {
    unsigned number = ((start + attempt) & 0xFFFFu);
    // Zero is skipped because returning it would read as failure.
    if (number == 0) continue;
    int n =
        std::snprintf(fileName, MAX_PATH, "%s%s%s%04X.tmp", path, separator, shortPrefix, number);
    if (n <= 0 || n >= static_cast<int>(MAX_PATH)) return 0;
    int fd = ::open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return number;
    }
    // Only a name already taken is worth another try; an error such as a missing directory would
    // recur for every number.
    if (errno != EEXIST) return 0;
  }
  return 0;
}

BOOL DeleteFileA(LPCSTR fileName) { return (fileName && ::unlink(fileName) == 0) ? TRUE : FALSE; }

HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int showCommand) {
  // Win32 callers treat results of 32 or below as errors, so this small value reads as a failed
  // launch.
  if (!g_host) return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(2));
  return g_host->ShellExecute(owner, operation, file, parameters, directory, showCommand);
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The caller must fill in the size field first; a smaller structure is refused before anything
  // is written to it.
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) return FALSE;
  // Clears everything after the leading size field, which keeps the caller's value.
  std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, sizeof(*info) - sizeof(DWORD));
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  // Never the Windows 9x platform: no screensaver password service exists here.
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}
