/*
 * Carries BasicOsHost's Win32-style windows, messages and settings onto SDL, with an X11
 * connection of its own for windows that belong to other programs. Start must succeed before a
 * window can be made; CreateNativeWindow then records what backs each handle in natives_, which
 * event translation, painting and teardown look up. PumpEvents drives a run: it turns signals, SDL
 * events, lost foreign windows, visibility changes and suspend notices into posted messages or
 * state. LoadKey and StoreKey map the one settings key to the key file. The X error handler, the
 * termination flag and the current host pointer are process-wide.
 */
#include "platform/os/sdl/sdl_os_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gio/gio.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/desktop_opener.h"
#include "platform/os/diagnostics.h"
#include "platform/os/sdl/keyfile_registry.h"
#include "platform/os/sdl/sdl_window_map.h"
#include "platform/os/sdl/x_error_trap.h"

namespace {

// X errors on foreign windows (a stale or garbage id) must not end the process: each call that
// reaches one sets an XErrorTrap.

LPARAM PointParam(int x, int y) {
  // Each coordinate is cut to 16 bits, y in the high half: (10, 20) gives 0x0014000A. The mask
  // keeps a negative x, such as -1 = 0xFFFF, from spilling into y's half.
  return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(x & 0xFFFF));
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME when that is missing, empty
// or of another type. A window with neither gives an empty string.
std::string WindowTitle(Display* display, Window window) {
  static Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  static Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length is counted in 32-bit units, so at most 4096 bytes of the title are read.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data && type == utf8 && format == 8) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  // Xlib can hand back data even when the type or format is not the wanted one, so it is freed
  // outside the test.
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

// Either half of WM_CLASS may match, with case respected. Xlib allocates both strings, so both are
// freed whatever the result.
bool ClassMatches(Display* display, Window window, const char* className) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  bool match = (hint.res_class && std::strcmp(hint.res_class, className) == 0) ||
               (hint.res_name && std::strcmp(hint.res_name, className) == 0);
  if (hint.res_class) XFree(hint.res_class);
  if (hint.res_name) XFree(hint.res_name);
  return match;
}

// Walks the top of the tree: the root's children and, under a reparenting window manager, their
// children and grandchildren.
Window FindXWindow(Display* display, Window parent, int depth, const char* className,
                   const char* title) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // A window can vanish while the tree is being walked; its subtree then simply counts as holding
  // no match.
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  // The whole level is tested before any child is descended into, so a match here wins over a
  // deeper one. With neither a class nor a title given, nothing matches.
  for (unsigned i = 0; i < count && !found; ++i) {
    bool match = true;
    if (className) match = ClassMatches(display, children[i], className);
    if (match && title) match = WindowTitle(display, children[i]) == title;
    if (match && (className || title)) found = children[i];
  }
  for (unsigned i = 0; i < count && !found && depth > 1; ++i)
    found = FindXWindow(display, children[i], depth - 1, className, title);
  if (children) XFree(children);
  return found;
}

// Set by the constructor and cleared by the destructor, there only if it still points at the host
// being destroyed.
SdlOsHost* g_sdlHost = nullptr;

// An adopted window can be destroyed by its owner at any moment, between our check and the next
// frame's swap: errors about it are expected then and must not end the process through Xlib's
// default handler. Any other error goes to the handler that was there before.
unsigned long g_adoptedXWindow = 0;
int (*g_previousXErrorHandler)(Display*, XErrorEvent*) = nullptr;
int TolerateAdoptedWindowErrors(Display* display, XErrorEvent* error) {
  if (g_adoptedXWindow && error->resourceid == g_adoptedXWindow &&
      (error->error_code == BadWindow || error->error_code == BadDrawable))
    return 0;
  return g_previousXErrorHandler ? g_previousXErrorHandler(display, error) : 0;
}

// The GL driver and SDL set handlers of their own while they work; ours is put back in front.
void KeepAdoptedWindowErrorsTolerated() {
  if (!g_adoptedXWindow) return;
  auto current = XSetErrorHandler(TolerateAdoptedWindowErrors);
  // When our handler is already in front it must not be saved as its own predecessor: an error it
  // does not tolerate would then call it without end.
  if (current != TolerateAdoptedWindowErrors) g_previousXErrorHandler = current;
}
// Of a type that a signal handler may write. RequestTermination sets it and PumpEvents clears it.
volatile std::sig_atomic_t g_terminationRequested = 0;

// The class's black background: the X server fills every exposed part of the window with it,
// so the windows on the other monitors stay black for the whole run.
void PaintBackgroundBlack(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks the version in the structure, so it has to be filled in before the
  // call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  ::Window xWindow = info.info.x11.window;
  XSetWindowBackground(display, xWindow, BlackPixel(display, DefaultScreen(display)));
  // Setting the background changes no pixels by itself; the clear paints what is already showing.
  XClearWindow(display, xWindow);
  XFlush(display);
}

}  // namespace

// logind's PrepareForSleep(true) on the system bus: the desktop is about to suspend.
struct SdlOsHost::SuspendWatch {
  // Stays null when there is no system bus; TakePending then always answers false and suspends go
  // unnoticed.
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  bool pending = false;

  static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer self) {
    // The "(b)" format writes a gboolean, which is an int, so a C++ bool would be too small here.
    // The type check before it keeps a signal of another shape from being unpacked.
    gboolean starting = FALSE;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
      g_variant_get(parameters, "(b)", &starting);
    // The same signal comes with false after the resume; that one is ignored and does not clear a
    // pending suspend.
    if (starting) static_cast<SuspendWatch*>(self)->pending = true;
  }

  SuspendWatch() {
    bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (!bus) return;
    subscription = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, this, nullptr);
  }
  ~SuspendWatch() {
    // The subscription carries this object as its user data, so it is dropped before the object
    // goes, and while the bus reference is still held.
    if (bus && subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bus) g_object_unref(bus);
  }
  // OnSignal is run from a GLib main context, and nothing else here turns one, so the default
  // context is drained first, without blocking. Reading clears the flag: one suspend is reported
  // once.
  bool TakePending() {
    if (!bus) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    bool was = pending;
    pending = false;
    return was;
  }
};

SdlOsHost* CurrentSdlHost() { return g_sdlHost; }

// Does nothing but set the flag, so it can be called from a signal handler; the real work waits
// for the next PumpEvents.
void SdlOsHost::RequestTermination() { g_terminationRequested = 1; }

SDL_Window* SdlWindowOf(HWND window) {
  // Handles have a meaning here only while this host is also the current OS host.
  if (!g_sdlHost || CurrentOsHost() != g_sdlHost) return nullptr;
  return g_sdlHost->SdlWindow(window);
}

SdlOsHost::SdlOsHost() { g_sdlHost = this; }

SdlOsHost::~SdlOsHost() {
  // SDL's windows go first, then the X windows we made for SDL to wrap, since SDL does not destroy
  // a window it was only handed. An adopted window has no childXWindow and so is left standing for
  // its owner. Both steps need their connections, which is why the display and SDL are closed
  // afterwards.
  for (auto& [handle, native] : natives_) {
    if (native.window) SDL_DestroyWindow(native.window);
    if (native.childXWindow && xDisplay_) {
      Display* display = static_cast<Display*>(xDisplay_);
      // The child may already be gone together with its foreign parent, which makes this destroy
      // an expected X error.
      XErrorTrap trap(display);
      XDestroyWindow(display, native.childXWindow);
    }
  }
  natives_.clear();
  suspend_.reset();
  if (xDisplay_) XCloseDisplay(static_cast<Display*>(xDisplay_));
  if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
  if (g_sdlHost == this) g_sdlHost = nullptr;
}

bool SdlOsHost::Start(bool offscreen, const char* windowClass) {
  offscreen_ = offscreen;
  // SDL reads the X11 class name only from the environment, and only at start.
  if (windowClass) setenv("SDL_VIDEO_X11_WMCLASS", windowClass, 1);
  if (offscreen) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  } else {
    const char* display = std::getenv("DISPLAY");
    // Without an X display there is nothing to draw on, so the start fails before SDL is touched.
    if (!display || !display[0]) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  // SDL holds the desktop's screensaver off by default; this hint leaves it alone.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // "0" leaves SDL's own SIGINT and SIGTERM handling on, which reports them as SDL_QUIT; Translate
  // turns that into a WM_CLOSE.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "quellorin: SDL could not start its %s video: %s\n",
                 offscreen ? "offscreen" : "X11", SDL_GetError());
    return false;
  }
  // Tells the destructor to shut SDL down, and opens the way for pumping, waiting and creating
  // windows, which all return early until then.
  started_ = true;
  if (!offscreen) {
    // May come back null. The code that uses it tests for that, so ordinary SDL windows still
    // work, while adopting, foreign parents and visibility do not.
    xDisplay_ = XOpenDisplay(nullptr);
    suspend_ = std::make_unique<SuspendWatch>();
  }
  LoadDisplays();
  return true;
}

void SdlOsHost::LoadDisplays() {
  std::vector<DisplayDevice> devices;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    DisplayDevice device;
    // Windows counts displays from 1 and SDL from 0, so SDL's display 0 becomes \\.\DISPLAY1 and
    // is also the one marked primary below.
    device.name = "\\\\.\\DISPLAY" + std::to_string(i + 1);
    const char* name = SDL_GetDisplayName(i);
    device.description = name ? name : "Display";
    device.stateFlags =
        DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (i == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(i, &bounds);
    // Right and bottom are exclusive: a 1920 wide display placed at x = 1920 gets left 1920 and
    // right 3840.
    device.bounds = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    SDL_DisplayMode mode{};
    // A 24-bit format is reported as 32 bits, the usual desktop figure, while a 16-bit one stays
    // 16. A refresh rate SDL does not know (0) becomes 60.
    if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
      device.bitsPerPixel =
          SDL_BITSPERPIXEL(mode.format) >= 24 ? 32 : SDL_BITSPERPIXEL(mode.format);
      device.refreshHz = mode.refresh_rate > 0 ? static_cast<DWORD>(mode.refresh_rate) : 60;
    }
    devices.push_back(device);
  }
  SetDisplayDevices(devices);
}

SDL_Window* SdlOsHost::SdlWindow(HWND window) const {
  auto it = natives_.find(window);
  return it == natives_.end() ? nullptr : it->second.window;
}

DWORD SdlOsHost::TimeMs() { return SDL_GetTicks(); }
void SdlOsHost::Sleep(DWORD ms) { SDL_Delay(ms); }

int SdlOsHost::MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  // The icon is a field, not a set of flags: MB_ICONWARNING (0x30) contains the bit of
  // MB_ICONERROR (0x10), so the masked field is compared as a whole.
  if ((type & 0xF0u) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0u) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  std::fprintf(stderr, "%s: %s\n", caption, text);
  if (!offscreen_ && !messagesToStderrOnly_)
    SDL_ShowSimpleMessageBox(flags, caption, text, SdlWindow(owner));
  // The dialog has a single button, so a caller gets IDOK whatever type it asked for.
  return IDOK;
}

HWND SdlOsHost::FindWindow(LPCSTR className, LPCSTR title) {
  // Our own windows win over other programs'. A foreign match is returned as its X window id cast
  // to a handle, the form that ExternalClientRect and CreateNativeWindow take back.
  if (HWND own = BasicOsHost::FindWindow(className, title)) return own;
  if (!xDisplay_ || (!className && !title)) return nullptr;
  Display* display = static_cast<Display*>(xDisplay_);
  XErrorTrap trap(display);
  ::Window found = FindXWindow(display, DefaultRootWindow(display), 3, className, title);
  return found ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(found)) : nullptr;
}

HINSTANCE SdlOsHost::ShellExecute(HWND, LPCSTR, LPCSTR file, LPCSTR, LPCSTR, int) {
  return OpenWithDesktop(file);
}

// SDL events name windows by id. The result is null when the window went away after its event was
// queued.
HWND SdlOsHost::HandleOfSdlWindow(unsigned sdlWindowId) const {
  for (const auto& [handle, native] : natives_)
    if (native.window && SDL_GetWindowID(native.window) == sdlWindowId) return handle;
  return nullptr;
}

HWND SdlOsHost::FirstTopLevel() const {
  for (const WindowRecord* w : Windows())
    if (!w->parent) return w->handle;
  // When each window sits in a parent, as in a run drawn inside another program's window, the
  // first record stands in as the main window.
  std::vector<const WindowRecord*> all = Windows();
  return all.empty() ? nullptr : all.front()->handle;
}

void SdlOsHost::Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      PostMessage(HandleOfSdlWindow(event.key.windowID), WM_KEYDOWN,
                  static_cast<WPARAM>(event.key.keysym.sym & 0xFFFF), 1);
      break;
    case SDL_MOUSEBUTTONDOWN: {
      // A press of any other button, the side buttons included, is posted as a left click.
      UINT message = WM_LBUTTONDOWN;
      if (event.button.button == SDL_BUTTON_RIGHT) message = WM_RBUTTONDOWN;
      if (event.button.button == SDL_BUTTON_MIDDLE) message = WM_MBUTTONDOWN;
      PostMessage(HandleOfSdlWindow(event.button.windowID), message, 0,
                  PointParam(event.button.x, event.button.y));
      break;
    }
    case SDL_MOUSEMOTION: {
      HWND target = HandleOfSdlWindow(event.motion.windowID);
      // Posted for each report, before the test for movement, so the cursor is handled even when
      // the pointer has not moved.
      PostMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), 1);
      // Only a change of position is a move: the report a window gets when it maps (or is
      // raised) under a still pointer would otherwise count toward the moves that end a run.
      auto native = natives_.find(target);
      if (native != natives_.end()) {
        Native& n = native->second;
        // The first report only records the position. For reports at (400,300), (400,300) and
        // (401,300), only the third is posted as a move.
        const bool moved =
            n.pointerKnown && (n.pointerX != event.motion.x || n.pointerY != event.motion.y);
        n.pointerKnown = true;
        n.pointerX = event.motion.x;
        n.pointerY = event.motion.y;
        if (!moved) break;
      }
      PostMessage(target, WM_MOUSEMOVE, 0, PointParam(event.motion.x, event.motion.y));
      break;
    }
    case SDL_WINDOWEVENT: {
      HWND target = HandleOfSdlWindow(event.window.windowID);
      switch (event.window.event) {
        // Only noted here: focus passing between two of our windows arrives as a loss followed by
        // a gain. PumpEvents decides once the queue is empty.
        case SDL_WINDOWEVENT_FOCUS_LOST: deactivationPending_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: deactivationPending_ = false; break;
        case SDL_WINDOWEVENT_CLOSE:
          if (target) PostMessage(target, WM_CLOSE, 0, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
          if (target) MarkNeedsPaint(target);
          break;
        default: break;
      }
      break;
    }
    case SDL_QUIT:
      if (HWND main = FirstTopLevel()) PostMessage(main, WM_CLOSE, 0, 0);
      break;
    default: break;
  }
}

void SdlOsHost::CheckForeignParents() {
  if (!xDisplay_) return;
  DWORD now = TimeMs();
  // Asks the X server at most about ten times a second. The unsigned difference survives the
  // counter's wrap: from 0xFFFFFFF0 to 50 it is 66.
  if (now - lastParentCheck_ < 100) return;
  lastParentCheck_ = now;
  // Collected first and destroyed after the loop, because DestroyNativeWindow erases from natives_
  // and would invalidate the iteration.
  std::vector<HWND> orphans;
  Display* display = static_cast<Display*>(xDisplay_);
  for (const auto& [handle, native] : natives_) {
    if (!native.foreignParent) continue;
    // A trap for each window, so that one window's error is not taken for the next one's.
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, native.foreignParent, &attributes) || trap.Failed()) {
      orphans.push_back(handle);
    } else if (native.adopted) {
      FollowAdoptedSize(handle, native.window, attributes.width, attributes.height);
      // IsViewable also demands that the ancestors are mapped, so a window inside an unmapped
      // parent counts as unmapped.
      natives_[handle].unmapped = attributes.map_state != IsViewable;
    }
  }
  // The host destroyed its area, and our child with it.
  for (HWND orphan : orphans) DestroyWindow(orphan);
}

// SDL hears nothing of a foreign window's resizing: the window's record and SDL's idea of its
// size (which the device's present pass scales to) are brought to the X window's size.
void SdlOsHost::FollowAdoptedSize(HWND handle, SDL_Window* window, int width, int height) {
  WindowRecord* record = MutableWindow(handle);
  if (!record || width <= 0 || height <= 0) return;
  // An unchanged size ends here; otherwise each check would ask for another repaint.
  if (record->clientRect.right - record->clientRect.left == width &&
      record->clientRect.bottom - record->clientRect.top == height)
    return;
  record->clientRect = RECT{0, 0, width, height};
  record->windowRect = record->clientRect;
  if (window) SDL_SetWindowSize(window, width, height);
  MarkNeedsPaint(handle);
}

// Covering is heard of on our own connection: each client selects its own events on a window,
// so SDL's selection on the same window stays as it was.
void SdlOsHost::WatchVisibility(Native& native) {
  if (!xDisplay_ || !native.window) return;
  // Picks the X window really drawn into: the adopted one, the child made in a foreign parent, or
  // else the one SDL created itself.
  unsigned long xWindow = native.adopted ? adoptWindow_ : native.childXWindow;
  if (!xWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native.window, &info) && info.subsystem == SDL_SYSWM_X11)
      xWindow = info.info.x11.window;
  }
  if (!xWindow) return;
  Display* display = static_cast<Display*>(xDisplay_);
  XErrorTrap trap(display);
  XSelectInput(display, static_cast<::Window>(xWindow), VisibilityChangeMask);
  XFlush(display);
  // Stays unset if the selection failed; ReadXEvents then finds no match and the window is never
  // taken for covered.
  if (!trap.Failed()) native.watchedXWindow = xWindow;
}

void SdlOsHost::ReadXEvents() {
  if (!xDisplay_) return;
  Display* display = static_cast<Display*>(xDisplay_);
  // XNextEvent blocks on an empty queue, so XPending is asked first. Events other than visibility
  // changes are dropped.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != VisibilityNotify) continue;
    // A partly covered window still counts as visible; only full covering sets the flag, and the
    // next lesser state clears it.
    for (auto& [handle, native] : natives_)
      if (native.watchedXWindow == event.xvisibility.window)
        native.fullyObscured = event.xvisibility.state == VisibilityFullyObscured;
  }
}

bool SdlOsHost::IsWindowObscured(HWND window) {
  if (offscreen_) return false;
  auto it = natives_.find(window);
  if (it == natives_.end() || !it->second.window) return false;
  const Native& native = it->second;
  // fullyObscured comes from ReadXEvents, unmapped from the slower check of foreign windows, so
  // the latter can lag by about 100 ms.
  if (native.fullyObscured || (native.adopted && native.unmapped)) return true;
  if (native.adopted || native.childXWindow) return false;  // SDL's flags do not follow these
  return (SDL_GetWindowFlags(native.window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

void SdlOsHost::PumpEvents() {
  // Comes before the started_ test, so a request is honoured even without SDL running. Without a
  // handler the flag stays set until one is installed.
  if (g_terminationRequested && terminationHandler_) {
    // Cleared before the call, so a signal that arrives while the handler runs is kept for the
    // next pump.
    g_terminationRequested = 0;
    terminationHandler_();
  }
  if (!started_) return;
  // Repeated on each pump, as SDL or the GL driver may have put a handler of its own in front
  // since the last one.
  KeepAdoptedWindowErrorsTolerated();
  SDL_Event event;
  while (SDL_PollEvent(&event)) Translate(event);
  // Tested after the queue is drained: the program counts as deactivated only if none of its
  // windows holds the keyboard focus by then.
  if (deactivationPending_ && SDL_GetKeyboardFocus() == nullptr) {
    deactivationPending_ = false;
    if (HWND main = FirstTopLevel()) PostMessage(main, WM_ACTIVATEAPP, 0, 0);
  }
  CheckForeignParents();
  ReadXEvents();
  if (suspend_ && suspend_->TakePending()) {
    if (HWND main = FirstTopLevel()) PostMessage(main, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  }
}

bool SdlOsHost::WaitForEvents(DWORD timeoutMs) {
  if (!started_) return false;
  // Signals, the second X connection and the system bus are looked at only by the pump, so a wait
  // is cut to 50 ms: 1000 becomes 50, 20 stays 20. The comparison is unsigned, so a huge timeout
  // is cut before the cast to int.
  int wait = timeoutMs > 50 ? 50 : static_cast<int>(timeoutMs);
  // With no event to fill in, SDL leaves the one that ended the wait in the queue for PumpEvents.
  SDL_WaitEventTimeout(nullptr, wait);
  return true;
}

// Backs a record in one of three ways: by adopting the given window, by a child X window inside
// another program's window, or by an ordinary SDL window. The handle enters natives_ only at the
// end, so a failure leaves no entry behind.
bool SdlOsHost::CreateNativeWindow(WindowRecord& record) {
  if (!started_) return false;
  Native native;
  const WindowRecord* parent = Window(record.parent);
  // The parent is foreign when its handle has no record here or its record is marked external. A
  // child of one of our own windows takes the ordinary branch.
  bool foreignParent = (record.style & WS_CHILD) && record.parent && (!parent || parent->external);
  int width = record.clientRect.right - record.clientRect.left;
  int height = record.clientRect.bottom - record.clientRect.top;
  // X refuses a window with a zero width or height.
  if (width <= 0) width = 1;
  if (height <= 0) height = 1;

  // Only the first top-level window adopts; adopted_ sends later ones to the ordinary branch.
  bool adopt = adoptWindow_ && !adopted_ && !record.parent && !(record.style & WS_CHILD);
  if (adopt) {
    // The window is another program's: it is drawn into but never changed, mapped or destroyed.
    if (!xDisplay_) return false;
    Display* display = static_cast<Display*>(xDisplay_);
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, adoptWindow_, &attributes) || trap.Failed()) return false;
    // Has to be set before SDL_CreateWindowFrom, which otherwise makes a window without OpenGL
    // support.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    native.window = SDL_CreateWindowFrom(reinterpret_cast<void*>(adoptWindow_));
    if (!native.window) return false;
    g_adoptedXWindow = adoptWindow_;
    KeepAdoptedWindowErrorsTolerated();
    native.foreignParent = adoptWindow_;  // watched: when it is destroyed, so is ours
    native.adopted = true;
    adopted_ = true;
    // The size comes from the window itself, whatever the caller asked for; FollowAdoptedSize
    // keeps it up to date later.
    record.clientRect = RECT{0, 0, attributes.width > 0 ? attributes.width : 1,
                             attributes.height > 0 ? attributes.height : 1};
    record.windowRect = record.clientRect;
  } else if (foreignParent) {
    if (!xDisplay_) return false;
    Display* display = static_cast<Display*>(xDisplay_);
    ::Window parentId = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(record.parent));
    XErrorTrap trap(display);
    ::Window child =
        XCreateSimpleWindow(display, parentId, record.clientRect.left, record.clientRect.top,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    // Xlib hands out an id before the server has accepted the window, so a nonzero child alone
    // proves nothing.
    if (trap.Failed() || !child) return false;
    XClassHint hint{const_cast<char*>(record.className.c_str()),
                    const_cast<char*>(record.className.c_str())};
    XSetClassHint(display, child, &hint);
    XStoreName(display, child, record.title.c_str());
    if (record.style & WS_VISIBLE) XMapWindow(display, child);
    XFlush(display);
    if (trap.Failed()) return false;
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    native.window = SDL_CreateWindowFrom(reinterpret_cast<void*>(child));
    if (!native.window) {
      // SDL did not take the child over, so it is still ours to remove.
      XDestroyWindow(display, child);
      return false;
    }
    // Marks the X window as ours to destroy; foreignParent is only watched.
    native.childXWindow = child;
    native.foreignParent = parentId;
  } else {
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= (record.style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (record.style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    if (record.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    int x = record.clientRect.left;
    int y = record.clientRect.top;
    native.window = SDL_CreateWindow(record.title.c_str(), x, y, width, height, flags);
    if (!native.window) {
      // Without a GL-capable video driver the window still exists; the device reports the rest.
      native.window =
          SDL_CreateWindow(record.title.c_str(), x, y, width, height, flags & ~SDL_WINDOW_OPENGL);
    }
    if (!native.window) return false;
    PaintBackgroundBlack(native.window);
    // A topmost popup that covers a whole display becomes that display's full-screen window
    // (the desktop's mode is kept; the device scales its frame to the window).
    if ((record.style & WS_POPUP) && (record.exStyle & WS_EX_TOPMOST) && !offscreen_) {
      // Both position and size must match: with a display at (1920,0) of 1920x1080, a popup with
      // just those bounds goes full-screen, while one 1919 wide stays a plain popup.
      int display = SDL_GetWindowDisplayIndex(native.window);
      SDL_Rect bounds{};
      if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.x == x &&
          bounds.y == y && bounds.w == width && bounds.h == height)
        SDL_SetWindowFullscreen(native.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  }
  // Must come before the copy into natives_, which carries watchedXWindow along.
  WatchVisibility(native);
  natives_[record.handle] = native;
  return true;
}

void SdlOsHost::DestroyNativeWindow(WindowRecord& record) {
  auto it = natives_.find(record.handle);
  if (it == natives_.end()) return;
  // SDL lets go of its wrapper before the X window under it is destroyed.
  if (it->second.window) SDL_DestroyWindow(it->second.window);
  if (it->second.childXWindow && xDisplay_) {
    Display* display = static_cast<Display*>(xDisplay_);
    XErrorTrap trap(display);
    XDestroyWindow(display, it->second.childXWindow);
  }
  natives_.erase(it);
}

void SdlOsHost::ShowNativeWindow(WindowRecord& record, bool show) {
  auto it = natives_.find(record.handle);
  if (it != natives_.end() && it->second.adopted) return;  // another program's to map
  if (SDL_Window* window = SdlWindow(record.handle)) {
    if (show) {
      SDL_ShowWindow(window);
    } else {
      SDL_HideWindow(window);
    }
  }
}

void SdlOsHost::SetNativeTitle(WindowRecord& record) {
  auto it = natives_.find(record.handle);
  if (it != natives_.end() && it->second.adopted) return;  // another program's title
  if (SDL_Window* window = SdlWindow(record.handle))
    SDL_SetWindowTitle(window, record.title.c_str());
}

void SdlOsHost::ApplyCursor(bool visible) {
  if (started_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlOsHost::BlitToWindow(WindowRecord& record, int x, int y, int width, int height,
                             const BitmapImage& image, int sourceX, int sourceY) {
  SDL_Window* window = SdlWindow(record.handle);
  if (!window || image.width <= 0 || image.height <= 0) return false;
  // The surface belongs to the window, so it is not freed here.
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return false;
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(image.rgb.data()), image.width,
                                         image.height, 24, image.width * 3, SDL_PIXELFORMAT_RGB24);
  if (!source) return false;
  // Both rectangles have the same size: the image is copied without scaling, and SDL clips what
  // lies outside either surface. The source surface only wraps the image's packed RGB rows, 640
  // pixels being 1920 bytes, so freeing it leaves the pixels alone.
  SDL_Rect from{sourceX, sourceY, width, height};
  SDL_Rect to{x, y, width, height};
  bool ok = SDL_BlitSurface(source, &from, target, &to) == 0;
  SDL_FreeSurface(source);
  return ok && SDL_UpdateWindowSurface(window) == 0;
}

bool SdlOsHost::ExternalClientRect(HWND window, RECT* rect) {
  std::uintptr_t id = reinterpret_cast<std::uintptr_t>(window);
  // X ids fit in 32 bits, so a larger value cannot be one. Handles of our own windows are turned
  // away as well.
  if (!xDisplay_ || id == 0 || id > 0xFFFFFFFFu || Window(window)) return false;
  Display* display = static_cast<Display*>(xDisplay_);
  XErrorTrap trap(display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, static_cast<::Window>(id), &attributes) || trap.Failed())
    return false;
  // The rectangle is optional, so a null one makes this a plain test of whether the window exists.
  if (rect) *rect = RECT{0, 0, attributes.width, attributes.height};
  return true;
}

namespace {

// Where the settings came from, or why they did not (the defaults apply then).
void DiagnoseSettingsRead(const std::string& file, LONG result, bool created,
                          const RegistryValues* values) {
  static bool told = false;  // the first read says it; later ones read the same file
  if (told) return;
  told = true;
  if (file.empty()) {
    Diagnose(DiagnosticLevel::Info, "settings: no home folder to find them in; defaults apply");
  } else if (result == ERROR_FILE_NOT_FOUND || (result == ERROR_SUCCESS && created)) {
    Diagnose(DiagnosticLevel::Info, "settings: %s did not exist; defaults apply", file.c_str());
  } else if (result != ERROR_SUCCESS) {
    Diagnose(DiagnosticLevel::Warn,
             "settings: %s cannot be read (not a readable key file); defaults apply", file.c_str());
  } else {
    Diagnose(DiagnosticLevel::Info, "settings: read %zu values from %s",
             values ? values->size() : 0, file.c_str());
  }
}

}  // namespace

LONG SdlOsHost::LoadKey(const std::string& path, bool create, bool forWrite, RegistryValues* values,
                        bool* created) {
  // Only the settings key exists here; the desktop's own keys do not.
  if (!IsSettingsKeyPath(path)) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  const std::string file = SettingsFilePath();
  std::string failure;
  LONG result = LoadSettingsFile(file, create, forWrite, values, created, &failure);
  if (!failure.empty()) NoteRegistryFailure(failure);
  // Only reads are reported; a load made ahead of a write would otherwise use up the one message.
  if (!forWrite) DiagnoseSettingsRead(file, result, created && *created, values);
  // Overrides are laid only over a read: a write's load must not carry them into the file.
  if (result == ERROR_SUCCESS && !forWrite && values)
    for (const auto& [name, value] : overrides_) (*values)[name] = value;
  return result;
}

LONG SdlOsHost::StoreKey(const std::string& path, const RegistryValues& values) {
  // No other key can be stored, which matches LoadKey refusing to create one.
  if (!IsSettingsKeyPath(path)) return ERROR_ACCESS_DENIED;
  std::string failure;
  LONG result = StoreSettingsFile(SettingsFilePath(), values, &failure);
  if (!failure.empty()) NoteRegistryFailure(failure);
  return result;
}
