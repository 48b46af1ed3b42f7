#pragma once
// The host behind the free functions of platform/os/win_api.h. Each call forwards to the host
// installed with SetOsHost: the SDL host on a desktop, the headless host without a display, the
// fake host in tests. A host is one object for the whole process; nothing here is thread-safe,
// as the program runs on one thread.

#include "platform/os/win_api.h"

class OsHost {
 public:
  virtual ~OsHost() = default;

  // windows
  virtual ATOM RegisterClass(const WNDCLASSA& windowClass) = 0;
  virtual HWND CreateWindow(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent, void* param) = 0;
  virtual BOOL DestroyWindow(HWND window) = 0;
  virtual BOOL IsWindow(HWND window) = 0;
  virtual BOOL GetClientRect(HWND window, RECT* rect) = 0;
  virtual BOOL SetWindowText(HWND window, LPCSTR text) = 0;
  virtual BOOL ShowWindow(HWND window, int command) = 0;
  virtual HWND FindWindow(LPCSTR className, LPCSTR title) = 0;
  // Nothing drawn in the window can be seen: unmapped, minimised or covered entirely.
  virtual bool IsWindowObscured(HWND window) = 0;

  // messages
  virtual BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                           UINT removeFlags) = 0;
  virtual BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) = 0;
  // Blocks until a message is queued or timeoutMs passed (INFINITE: no limit); true when one
  // is there. False at once when nothing can ever arrive.
  virtual bool WaitMessage(DWORD timeoutMs) = 0;
  virtual LRESULT DispatchMessage(const MSG& msg) = 0;
  virtual BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void PostQuitMessage(int exitCode) = 0;
  virtual LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // timers and time
  virtual UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) = 0;
  virtual BOOL KillTimer(HWND window, UINT_PTR id) = 0;
  virtual DWORD TimeMs() = 0;
  virtual void Sleep(DWORD ms) = 0;
  virtual void GetLocalTime(SYSTEMTIME* time) = 0;

  // user interaction
  virtual int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) = 0;
  virtual HCURSOR SetCursor(HCURSOR cursor) = 0;
  virtual int ShowCursor(BOOL show) = 0;

  // monitors
  virtual BOOL EnumDisplayDevices(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info) = 0;
  virtual BOOL EnumDisplaySettings(LPCSTR device, DWORD modeIndex, DEVMODEA* mode) = 0;
  virtual HMONITOR MonitorFromRect(const RECT& rect, DWORD flags) = 0;
  virtual int GetSystemMetrics(int index) = 0;

  // module resources and the command line
  virtual HRSRC FindResource(LPCSTR name, LPCSTR type) = 0;
  virtual const void* ResourceData(HRSRC resource) = 0;
  virtual DWORD ResourceSize(HRSRC resource) = 0;
  virtual LPCSTR CommandLine() = 0;

  // bitmaps and painting
  virtual HBITMAP LoadBitmap(LPCSTR name) = 0;
  virtual int GetBitmapInfo(HBITMAP bitmap, BITMAP* out) = 0;
  virtual BOOL DeleteBitmap(HBITMAP bitmap) = 0;
  virtual HDC BeginPaint(HWND window, PAINTSTRUCT* paint) = 0;
  virtual BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) = 0;
  virtual HDC CreateCompatibleDC(HDC dc) = 0;
  virtual BOOL DeleteDC(HDC dc) = 0;
  virtual HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) = 0;
  virtual BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                      int sourceY, DWORD rop) = 0;

  // registry
  virtual LONG RegOpenKey(HKEY parent, LPCSTR subKey, REGSAM access, bool create, HKEY* result,
                          DWORD* disposition) = 0;
  virtual LONG RegQueryValue(HKEY key, LPCSTR name, DWORD* type, BYTE* data, DWORD* size) = 0;
  virtual LONG RegSetValue(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size) = 0;
  virtual LONG RegFlushKey(HKEY key) = 0;
  virtual LONG RegCloseKey(HKEY key) = 0;
  // Where the last failed key open or store was to happen and why, in words for the user
  // ("/home/me/.config/orvandel/quellorin.ini: Permission denied"); empty when the host has none.
  virtual const char* RegistryFailure() { return ""; }

  // shell open
  virtual HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                                 LPCSTR directory, int showCommand) = 0;
};

// Installs the host every os call forwards to (null removes it). The caller keeps ownership.
void SetOsHost(OsHost* host);
OsHost* CurrentOsHost();
