#pragma once
// The part of every os host that does not depend on a windowing system: the window table, the
// message queue with its posted messages, paint requests, timers and quit, resources looked up
// in a table, bitmaps decoded from .bmp resources and the memory DCs of the preview blit, the
// display-device table, cursor state and registry keys over a replaceable value store.
// The SDL, headless and fake hosts derive from it and supply clock, events, native windows,
// message boxes and storage.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/os_host.h"

struct WindowRecord {
  HWND handle = nullptr;
  std::string className;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT windowRect{};  // outer rectangle, screen or parent coordinates
  RECT clientRect{};  // client area in the same coordinates
  HWND parent = nullptr;
  WNDPROC proc = nullptr;
  HCURSOR classCursor = nullptr;
  bool alive = true;
  bool needsPaint = false;
  bool visible = false;
  bool external = false;  // a window of another program (foreign parent, other instance)
};

struct DisplayDevice {
  std::string name;         // "\\.\DISPLAY1"
  std::string description;  // the adapter's text
  DWORD stateFlags = 0;     // DISPLAY_DEVICE_* flags
  RECT bounds{};            // area on the virtual desktop
  DWORD bitsPerPixel = 32;
  DWORD refreshHz = 60;
};

struct BitmapImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // top-down rows, 3 bytes per pixel
};

// Decodes a .bmp image (with or without its 14-byte file header), uncompressed 24 or 32 bits,
// bottom-up or top-down. Every offset and size is checked against the buffer; false on any fault.
bool DecodeBmpImage(const unsigned char* data, std::size_t size, BitmapImage* out);

// Registry value names compare without regard to case.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using RegistryValues = std::map<std::string, DWORD, CaseInsensitiveLess>;

class BasicOsHost : public OsHost {
 public:
  BasicOsHost();
  ~BasicOsHost() override;

  // Resources the host serves (the real hosts load the embedded table; tests add their own).
  // The bytes are not copied and must outlive the host.
  void AddResource(const char* type, int id, const void* data, std::size_t size);
  void SetCommandLine(std::string commandLine) { commandLine_ = std::move(commandLine); }
  void SetDisplayDevices(std::vector<DisplayDevice> devices) { displays_ = std::move(devices); }

  const WindowRecord* Window(HWND window) const;
  std::vector<const WindowRecord*> Windows() const;
  bool CursorHidden() const { return cursor_ == nullptr; }
  int CursorShowCount() const { return showCount_; }
  bool HasTimer(HWND window, UINT_PTR id) const;

  // OsHost
  ATOM RegisterClass(const WNDCLASSA& windowClass) override;
  HWND CreateWindow(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, void* param) override;
  BOOL DestroyWindow(HWND window) override;
  BOOL IsWindow(HWND window) override;
  BOOL GetClientRect(HWND window, RECT* rect) override;
  BOOL SetWindowText(HWND window, LPCSTR text) override;
  BOOL ShowWindow(HWND window, int command) override;
  HWND FindWindow(LPCSTR className, LPCSTR title) override;
  // Never, here: only a host that hears of covering and unmapping from its windowing system
  // knows better.
  bool IsWindowObscured(HWND window) override;

  BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                   UINT removeFlags) override;
  BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) override;
  bool WaitMessage(DWORD timeoutMs) override;
  LRESULT DispatchMessage(const MSG& msg) override;
  BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostQuitMessage(int exitCode) override;
  LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) override;
  BOOL KillTimer(HWND window, UINT_PTR id) override;
  void GetLocalTime(SYSTEMTIME* time) override;

  HCURSOR SetCursor(HCURSOR cursor) override;
  int ShowCursor(BOOL show) override;

  BOOL EnumDisplayDevices(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info) override;
  BOOL EnumDisplaySettings(LPCSTR device, DWORD modeIndex, DEVMODEA* mode) override;
  HMONITOR MonitorFromRect(const RECT& rect, DWORD flags) override;
  int GetSystemMetrics(int index) override;

  HRSRC FindResource(LPCSTR name, LPCSTR type) override;
  const void* ResourceData(HRSRC resource) override;
  DWORD ResourceSize(HRSRC resource) override;
  LPCSTR CommandLine() override { return commandLine_.c_str(); }

  HBITMAP LoadBitmap(LPCSTR name) override;
  int GetBitmapInfo(HBITMAP bitmap, BITMAP* out) override;
  BOOL DeleteBitmap(HBITMAP bitmap) override;
  HDC BeginPaint(HWND window, PAINTSTRUCT* paint) override;
  BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) override;
  HDC CreateCompatibleDC(HDC dc) override;
  BOOL DeleteDC(HDC dc) override;
  HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) override;
  BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
              DWORD rop) override;

  LONG RegOpenKey(HKEY parent, LPCSTR subKey, REGSAM access, bool create, HKEY* result,
                  DWORD* disposition) override;
  LONG RegQueryValue(HKEY key, LPCSTR name, DWORD* type, BYTE* data, DWORD* size) override;
  LONG RegSetValue(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size) override;
  LONG RegFlushKey(HKEY key) override;
  LONG RegCloseKey(HKEY key) override;
  const char* RegistryFailure() override { return registryFailure_.c_str(); }

 protected:
  // Moves pending native events into the queue (PostMessage / MarkNeedsPaint).
  virtual void PumpEvents() {}
  // Called each time PeekMessage finds nothing to return.
  virtual void OnQueueEmpty() {}
  // Blocks until an event may have arrived or timeoutMs passed (DWORD(-1): no timer pending).
  // Returns false when nothing can ever arrive (GetMessage then reports the queue closed).
  virtual bool WaitForEvents(DWORD timeoutMs) = 0;
  // Creates the native side of a new window; false fails the creation.
  virtual bool CreateNativeWindow(WindowRecord& window) { return true; }
  virtual void DestroyNativeWindow(WindowRecord& window) {}
  virtual void ShowNativeWindow(WindowRecord& window, bool show) {}
  virtual void SetNativeTitle(WindowRecord& window) {}
  virtual void ApplyCursor(bool visible) {}
  // Copies part of a bitmap into a window's client area.
  virtual bool BlitToWindow(WindowRecord& window, int x, int y, int width, int height,
                            const BitmapImage& image, int sourceX, int sourceY) = 0;
  // A window this host did not create (a foreign parent): its client rectangle.
  virtual bool ExternalClientRect(HWND window, RECT* rect) { return false; }
  // The store behind registry keys: every key path maps to a set of DWORD values.
  // LoadKey fills values (create: a missing key is created empty); StoreKey replaces them.
  virtual LONG LoadKey(const std::string& path, bool create, bool forWrite, RegistryValues* values,
                       bool* created);
  virtual LONG StoreKey(const std::string& path, const RegistryValues& values);

  // LoadKey and StoreKey say where and why they failed (cleared before each of them).
  void NoteRegistryFailure(std::string text) { registryFailure_ = std::move(text); }

  WindowRecord* MutableWindow(HWND window);
  void MarkNeedsPaint(HWND window);
  // Registers a window of another program so FindWindow and GetClientRect see it.
  HWND AddExternalWindow(const std::string& className, const std::string& title, HWND handle,
                         RECT clientRect);
  // Milliseconds until the next timer is due; DWORD(-1) when there is none.
  DWORD MsUntilNextTimer();

  std::map<std::string, RegistryValues, CaseInsensitiveLess> memoryRegistry_;

 private:
  struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
  };
  struct Timer {
    HWND window;
    UINT_PTR id;
    UINT periodMs;
    DWORD lastFired;
    TIMERPROC callback;
  };
  struct Resource {
    std::string type;  // upper case
    int id;
    const void* data;
    std::size_t size;
  };
  struct Dc {
    HWND window = nullptr;  // paint DC of a window, or null for a memory DC
    HBITMAP selected = nullptr;
  };
  struct Key {
    std::string path;
    bool writable = false;
    bool dirty = false;
    RegistryValues values;
  };

  bool MessageWaiting();
  bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) const;
  bool TakePosted(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
  bool TakeQuit(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
  bool TakePaint(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
  bool TakeTimer(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
  Key* KeyOf(HKEY key);
  static std::string NormaliseKeyPath(const std::string& path);

  std::vector<WindowClass> classes_;
  std::vector<std::unique_ptr<WindowRecord>> windows_;
  std::deque<MSG> posted_;
  std::vector<Timer> timers_;
  std::deque<Resource> resources_;
  std::map<HBITMAP, BitmapImage> bitmaps_;
  std::map<HDC, Dc> dcs_;
  std::map<HKEY, Key> keys_;
  std::vector<DisplayDevice> displays_;
  std::string commandLine_;
  std::string registryFailure_;
  HCURSOR cursor_ = reinterpret_cast<HCURSOR>(1);
  int showCount_ = 0;
  bool quitPosted_ = false;
  int quitCode_ = 0;
  std::uintptr_t nextHandle_ = 0x100;
  UINT_PTR nextTimerId_ = 0x7000;
};
