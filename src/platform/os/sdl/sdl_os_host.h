#pragma once
// The os host on a desktop: SDL2 windows on X11 (class "Quellorin SS" through
// SDL_VIDEO_X11_WMCLASS), SDL events turned into window messages, the X tree walked for another
// instance, the preview child made inside a foreign X window, monitors from SDL's displays,
// SDL message boxes, the settings key file and the desktop opener.

#include <map>
#include <memory>
#include <string>

#include "platform/os/basic_os_host.h"
#include "platform/os/process_memory.h"

struct SDL_Window;
union SDL_Event;

class SdlOsHost : public BasicOsHost {
 public:
  SdlOsHost();
  ~SdlOsHost() override;

  // Starts SDL's video (offscreen: SDL's offscreen driver, no display needed). False when no
  // display can be opened; the host is then unusable.
  bool Start(bool offscreen, const char* windowClass);

  SDL_Window* SdlWindow(HWND window) const;

  // A run drawn into a window of another program (a screensaver daemon's): the first top-level
  // window the saver creates becomes that X window instead, follows its size, and is gone when
  // the X window is. Set before the saver's windows are created.
  void AdoptForeignWindow(unsigned long xWindow) { adoptWindow_ = xWindow; }
  // Values laid over the settings key on every read (never on a write's load): command-line
  // overrides for this run only.
  void SetSettingsOverrides(RegistryValues overrides) { overrides_ = std::move(overrides); }
  // The end of the run asked from outside (a signal). RequestTermination only sets a flag and is
  // safe in a signal handler; the message pump then calls the handler once.
  static void RequestTermination();
  void SetTerminationHandler(void (*handler)()) { terminationHandler_ = handler; }
  // A screensaver daemon's hack shows no boxes: it ends its hacks by signal, which a modal box
  // would keep waiting, and the screen it draws on is the daemon's. Its messages go to stderr.
  void SetMessagesToStderrOnly(bool stderrOnly) { messagesToStderrOnly_ = stderrOnly; }

  // OsHost
  DWORD TimeMs() override;
  void Sleep(DWORD ms) override;
  int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override;
  HWND FindWindow(LPCSTR className, LPCSTR title) override;
  // Hidden or minimised, an adopted window unmapped, or any window the X server reports
  // fully covered.
  bool IsWindowObscured(HWND window) override;
  HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                         LPCSTR directory, int showCommand) override;

 protected:
  void PumpEvents() override;
  // Once a frame: the allocator's free pages go back to the system every half minute.
  void OnQueueEmpty() override { freeMemory_.Tick(TimeMs()); }
  bool WaitForEvents(DWORD timeoutMs) override;
  bool CreateNativeWindow(WindowRecord& window) override;
  void DestroyNativeWindow(WindowRecord& window) override;
  void ShowNativeWindow(WindowRecord& window, bool show) override;
  void SetNativeTitle(WindowRecord& window) override;
  void ApplyCursor(bool visible) override;
  bool BlitToWindow(WindowRecord& window, int x, int y, int width, int height,
                    const BitmapImage& image, int sourceX, int sourceY) override;
  bool ExternalClientRect(HWND window, RECT* rect) override;
  LONG LoadKey(const std::string& path, bool create, bool forWrite, RegistryValues* values,
               bool* created) override;
  LONG StoreKey(const std::string& path, const RegistryValues& values) override;

  bool offscreen() const { return offscreen_; }

 private:
  struct Native {
    SDL_Window* window = nullptr;
    unsigned long childXWindow = 0;   // the X window made inside a foreign parent
    unsigned long foreignParent = 0;  // that parent
    bool adopted = false;             // the window is the foreign window itself
    // Where the pointer was last reported over the window; unknown until the first report,
    // which comes when the window maps under a pointer that did not move.
    bool pointerKnown = false;
    int pointerX = 0, pointerY = 0;
    unsigned long watchedXWindow = 0;  // the X window whose visibility is followed
    bool unmapped = false;             // (adopted) the foreign window is not viewable
    bool fullyObscured = false;        // the last VisibilityNotify said fully covered
  };

  void Translate(const SDL_Event& event);
  HWND HandleOfSdlWindow(unsigned sdlWindowId) const;
  HWND FirstTopLevel() const;
  void CheckForeignParents();
  void WatchVisibility(Native& native);
  void ReadXEvents();
  void FollowAdoptedSize(HWND handle, SDL_Window* window, int width, int height);
  void LoadDisplays();

  bool started_ = false;
  bool offscreen_ = false;
  bool messagesToStderrOnly_ = false;
  FreeMemoryReturner freeMemory_;
  void* xDisplay_ = nullptr;  // our own X connection for foreign windows and the tree walk
  std::map<HWND, Native> natives_;
  bool deactivationPending_ = false;
  DWORD lastParentCheck_ = 0;
  struct SuspendWatch;
  std::unique_ptr<SuspendWatch> suspend_;
  unsigned long adoptWindow_ = 0;
  bool adopted_ = false;
  RegistryValues overrides_;
  void (*terminationHandler_)() = nullptr;
};

// The installed host as an SDL host, or null.
SdlOsHost* CurrentSdlHost();
