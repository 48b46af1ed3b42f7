/*
 * Keeps a small window system in memory behind Win32-style calls: windows, messages, timers, paint
 * contexts, bitmaps, displays, resources and registry keys. Messages go straight to a window
 * procedure through SendMessage, or are fetched by PeekMessage or GetMessage and passed on by
 * DispatchMessage; fetching tries posted messages, then quit, paint and timers. The bookkeeping is
 * done here, while calls such as CreateNativeWindow, PumpEvents, WaitForEvents and BlitToWindow
 * deal with what lies beyond it. New handles for windows, bitmaps, contexts and keys are drawn
 * from one counter, nextHandle_. Nothing here takes a lock.
 */
#include "platform/os/basic_os_host.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

namespace {

std::string Upper(const char* text) {
  std::string out = text ? text : "";
  // toupper is undefined for negative values, which a plain char above 127 can be; hence the cast
  // to unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Integer resource types by their conventional numbers.
std::string TypeName(LPCSTR type) {
  // Integer and text types end up as one spelling, so FindResource can compare strings: the number
  // 2 and the text "bitmap" both give "BITMAP", and an unlisted 16 gives "#16".
  if (!IS_INTRESOURCE(type)) return Upper(type);
  switch (reinterpret_cast<std::uintptr_t>(type)) {
    case 1: return "CURSOR";
    case 2: return "BITMAP";
    case 3: return "ICON";
    case 5: return "DIALOG";
    case 10: return "RCDATA";
    case 14: return "ICON";
    default: return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(type));
  }
}

// A resource name is an integer id, or a "#123" text; -1 when it is neither.
int ResourceId(LPCSTR name) {
  // Must be tested first: an integer id is a small number in a pointer's clothes and cannot be
  // dereferenced.
  if (IS_INTRESOURCE(name)) return static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
  if (name[0] != '#' || name[1] == '\0') return -1;
  long value = 0;
  for (const char* p = name + 1; *p; ++p) {
    // Stopping once the value has passed 65535 keeps long digit strings from overflowing. "#70000"
    // gets through the loop and is refused by the last line.
    if (*p < '0' || *p > '9' || value > 65535) return -1;
    value = value * 10 + (*p - '0');
  }
  return value <= 65535 ? static_cast<int>(value) : -1;
}

// Starts at the last byte and shifts it up, so the bytes 34 12 (hex) give 0x1234 whatever the
// processor's byte order or the pointer's alignment. At most 4 bytes fit the result.
std::uint32_t ReadLe(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

LONG Intersection(const RECT& a, const RECT& b) {
  LONG w = std::min(a.right, b.right) - std::max(a.left, b.left);
  LONG h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides are tested because two negative ones would multiply to a positive area.
  // (0,0)-(100,100) and (60,20)-(200,80) share 40 x 60 = 2400; rectangles that only touch share 0.
  return (w > 0 && h > 0) ? w * h : 0;
}

void CopyText(char* out, std::size_t capacity, const std::string& text) {
  // Longer text is cut to leave room for the terminator: a capacity of 32 keeps 31 characters. The
  // capacity must be at least 1, or the subtraction wraps.
  std::size_t n = std::min(capacity - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// A strict ordering in which names differing only in case are equivalent, so an ordered container
// using it treats them as one key.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Accepts 24- and 32-bit images with or without the 14-byte file header, which bitmap resources
// leave out. The result has its top row first, three bytes per pixel in the order red, green,
// blue, and no row padding. Every check comes before the first write to out, so a refused image
// leaves it as it was.
bool DecodeBmpImage(const unsigned char* data, std::size_t size, BitmapImage* out) {
  if (!data || !out) return false;
  std::size_t header = 0;
  std::size_t pixelOffset = 0;
  bool hasFileHeader = size >= 14 && data[0] == 'B' && data[1] == 'M';
  if (hasFileHeader) {
    header = 14;
    pixelOffset = ReadLe(data + 10, 4);
  }
  if (size < header + 40) return false;
  const unsigned char* info = data + header;
  std::uint32_t infoSize = ReadLe(info, 4);
  // The size check above guarantees at least header + 40 bytes, so this subtraction cannot wrap.
  if (infoSize < 40 || infoSize > size - header) return false;
  std::int32_t width = static_cast<std::int32_t>(ReadLe(info + 4, 4));
  std::int32_t height = static_cast<std::int32_t>(ReadLe(info + 8, 4));
  unsigned bits = ReadLe(info + 14, 2);
  std::uint32_t compression = ReadLe(info + 16, 4);
  // The limits also keep the later arithmetic in range: 16384 pixels x 4 bytes x 16384 rows is 1
  // GiB, and negating the height cannot overflow.
  if (width <= 0 || width > 16384 || height == 0 || height < -16384 || height > 16384) return false;
  if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
    return false;
  // A negative height marks an image stored from its top row down.
  bool topDown = height < 0;
  int rows = topDown ? -height : height;
  // Without a file header the pixels follow the info header directly. With compression 3 and a
  // 40-byte header, three 4-byte colour masks lie in between, which makes the offset 52; longer
  // headers contain the masks themselves.
  if (!hasFileHeader) pixelOffset = infoSize + (compression == 3 && infoSize == 40 ? 12 : 0);
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits need 15 bytes and take (120 +
  // 31) / 32 * 4 = 16.
  std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  std::size_t start = hasFileHeader ? pixelOffset : header + pixelOffset;
  // start is tested first so that size - start cannot wrap.
  if (start > size || stride * static_cast<std::size_t>(rows) > size - start) return false;
  out->width = width;
  out->height = rows;
  out->rgb.assign(static_cast<std::size_t>(width) * rows * 3, 0);
  for (int y = 0; y < rows; ++y) {
    // A bottom-up image is read from its end: with 3 rows, output row 0 comes from stored row 2.
    int sourceRow = topDown ? y : rows - 1 - y;
    const unsigned char* row = data + start + stride * sourceRow;
    for (int x = 0; x < width; ++x) {
      const unsigned char* px = row + x * (bits / 8);
      unsigned char* dst = &out->rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // Stored pixels begin blue, green, red; the fourth byte of a 32-bit pixel is dropped.
      dst[0] = px[2];
      dst[1] = px[1];
      dst[2] = px[0];
    }
  }
  return true;
}

BasicOsHost::BasicOsHost() = default;
BasicOsHost::~BasicOsHost() = default;

// The type is upper-cased as TypeName does it, or FindResource would miss it. The pointer itself
// is kept, so the data must outlive its use through the host.
void BasicOsHost::AddResource(const char* type, int id, const void* data, std::size_t size) {
  resources_.push_back(Resource{Upper(type), id, data, size});
}

// DestroyWindow only marks a record dead and leaves it in the list, so lookups have to test alive
// as well as the handle.
const WindowRecord* BasicOsHost::Window(HWND window) const {
  for (const auto& w : windows_)
    if (w->handle == window && w->alive) return w.get();
  return nullptr;
}

WindowRecord* BasicOsHost::MutableWindow(HWND window) {
  // The records are owned as non-const objects; the cast only takes off the const that Window
  // adds.
  return const_cast<WindowRecord*>(Window(window));
}

std::vector<const WindowRecord*> BasicOsHost::Windows() const {
  std::vector<const WindowRecord*> out;
  for (const auto& w : windows_)
    if (w->alive && !w->external) out.push_back(w.get());
  return out;
}

bool BasicOsHost::HasTimer(HWND window, UINT_PTR id) const {
  for (const Timer& t : timers_)
    if (t.window == window && t.id == id) return true;
  return false;
}

void BasicOsHost::MarkNeedsPaint(HWND window) {
  if (WindowRecord* w = MutableWindow(window)) w->needsPaint = true;
}

// Records a window that this host did not create. FindWindow, IsWindow and GetClientRect see it,
// but it gets no messages through SendMessage and cannot be destroyed, shown or retitled here. A
// null handle is replaced by a new one.
HWND BasicOsHost::AddExternalWindow(const std::string& className, const std::string& title,
                                    HWND handle, RECT clientRect) {
  auto record = std::make_unique<WindowRecord>();
  record->handle = handle ? handle : reinterpret_cast<HWND>(nextHandle_++);
  record->className = className;
  record->title = title;
  record->windowRect = clientRect;
  record->clientRect = clientRect;
  record->external = true;
  record->visible = true;
  // Read before the move, which leaves record empty.
  HWND result = record->handle;
  windows_.push_back(std::move(record));
  return result;
}

ATOM BasicOsHost::RegisterClass(const WNDCLASSA& windowClass) {
  // Zero means failure, both here and for a name already registered in any mix of cases.
  if (!windowClass.lpszClassName || !windowClass.lpfnWndProc) return 0;
  for (std::size_t i = 0; i < classes_.size(); ++i)
    if (Upper(classes_[i].name.c_str()) == Upper(windowClass.lpszClassName)) return 0;
  classes_.push_back(
      WindowClass{windowClass.lpszClassName, windowClass.lpfnWndProc, windowClass.hCursor});
  // The size is read after the insertion, so the first class gets 0xC001.
  return static_cast<ATOM>(0xC000 + classes_.size());
}

HWND BasicOsHost::CreateWindow(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                               int y, int width, int height, HWND parent, void* param) {
  if (!className) return nullptr;
  const WindowClass* cls = nullptr;
  for (const WindowClass& c : classes_)
    if (Upper(c.name.c_str()) == Upper(className)) cls = &c;
  if (!cls) return nullptr;
  // Only a child window must have an existing parent.
  if ((style & WS_CHILD) && !IsWindow(parent)) return nullptr;
  if (width < 0 || height < 0) return nullptr;

  auto record = std::make_unique<WindowRecord>();
  record->handle = reinterpret_cast<HWND>(nextHandle_++);
  record->className = cls->name;
  record->title = title ? title : "";
  record->style = style;
  record->exStyle = exStyle;
  record->parent = parent;
  record->proc = cls->proc;
  record->classCursor = cls->cursor;
  record->windowRect = RECT{x, y, x + width, y + height};
  RECT client = record->windowRect;
  // WS_CAPTION is made of two bits, so the masked style is compared with the whole value; a window
  // with a plain border has just one of them. Width and height are the outer size, and a captioned
  // top-level window loses its frame from that.
  if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD)) {
    client.left += kWindowFrameBorder;
    client.right -= kWindowFrameBorder;
    client.top += kWindowFrameBorder + kWindowCaptionHeight;
    client.bottom -= kWindowFrameBorder;
    // A window smaller than its frame gets an empty client area, not one of negative size.
    if (client.right < client.left) client.right = client.left;
    if (client.bottom < client.top) client.bottom = client.top;
  }
  record->clientRect = client;
  record->visible = (style & WS_VISIBLE) != 0;
  record->needsPaint = record->visible;
  // Comes before the record joins the list, so a failure leaves nothing to undo.
  if (!CreateNativeWindow(*record)) return nullptr;
  HWND handle = record->handle;
  windows_.push_back(std::move(record));
  (void)param;
  // SendMessage finds the procedure through the list, so the record has to be in it by now. A
  // handler that answers -1 refuses the window, which is then destroyed in the usual way.
  if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  return handle;
}

BOOL BasicOsHost::DestroyWindow(HWND window) {
  WindowRecord* w = MutableWindow(window);
  if (!w || w->external) return FALSE;
  // Children and owned windows go first, as their owner's destruction takes them along.
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    // Reached by index, with the size read again each round: the nested call runs window
    // procedures, and one that creates a window grows the list, which would invalidate iterators.
    WindowRecord* other = windows_[i].get();
    if (other->alive && !other->external && other->parent == window) DestroyWindow(other->handle);
  }
  // Sent while the window still counts as alive; afterwards SendMessage would no longer find it.
  SendMessage(window, WM_DESTROY, 0, 0);
  // The handler may have destroyed the window itself, so it is looked up again.
  w = MutableWindow(window);
  if (!w) return TRUE;
  w->alive = false;
  DestroyNativeWindow(*w);
  // Timers and queued messages go with the window, so none turns up later for a dead handle.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.window == window; }),
                timers_.end());
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [&](const MSG& m) { return m.hwnd == window; }),
                posted_.end());
  return TRUE;
}

BOOL BasicOsHost::IsWindow(HWND window) {
  // A handle without a record also counts when ExternalClientRect knows it.
  return Window(window) != nullptr || ExternalClientRect(window, nullptr);
}

BOOL BasicOsHost::GetClientRect(HWND window, RECT* rect) {
  // The stored rectangle is moved to the origin: one from 104 to 504 across is reported as 0 to
  // 400.
  if (const WindowRecord* w = Window(window)) {
    *rect = RECT{0, 0, w->clientRect.right - w->clientRect.left,
                 w->clientRect.bottom - w->clientRect.top};
    return TRUE;
  }
  RECT external{};
  if (ExternalClientRect(window, &external)) {
    *rect = external;
    return TRUE;
  }
  return FALSE;
}

BOOL BasicOsHost::SetWindowText(HWND window, LPCSTR text) {
  WindowRecord* w = MutableWindow(window);
  if (!w || w->external) return FALSE;
  w->title = text ? text : "";
  SetNativeTitle(*w);
  return TRUE;
}

BOOL BasicOsHost::ShowWindow(HWND window, int command) {
  WindowRecord* w = MutableWindow(window);
  if (!w || w->external) return FALSE;
  bool wasVisible = w->visible;
  // Every command except SW_HIDE shows the window.
  w->visible = command != SW_HIDE;
  if (w->visible) w->needsPaint = true;
  ShowNativeWindow(*w, w->visible);
  // Tells whether the window was visible before, not whether the call succeeded.
  return wasVisible ? TRUE : FALSE;
}

// A null class or title matches anything. Classes are compared without regard to case, titles
// exactly; child windows are passed over, and the earliest match in the list wins.
HWND BasicOsHost::FindWindow(LPCSTR className, LPCSTR title) {
  for (const auto& w : windows_) {
    if (!w->alive || (w->style & WS_CHILD)) continue;
    if (className && Upper(className) != Upper(w->className.c_str())) continue;
    if (title && std::string(title) != w->title) continue;
    return w->handle;
  }
  return nullptr;
}

// A null window accepts messages for every window, and two zero filters accept every message
// number. Otherwise both ends of the range are included.
bool BasicOsHost::Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) const {
  if (window && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// Takes the oldest match and leaves the others in order, so a filtered read can overtake earlier
// messages.
bool BasicOsHost::TakePosted(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    if (remove) posted_.erase(it);
    return true;
  }
  return false;
}

bool BasicOsHost::TakeQuit(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  // Quit is a flag turned into a message on demand, and it belongs to no window, so a read
  // filtered by window does not see it.
  if (!quitPosted_ || window) return false;
  MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, TimeMs(), {0, 0}};
  if (!Matches(quit, nullptr, filterMin, filterMax)) return false;
  *msg = quit;
  if (remove) quitPosted_ = false;
  return true;
}

// Paint messages are made from the needsPaint flag, so marking a window several times yields one
// message. A handler that neither calls BeginPaint nor passes the message to DefWindowProc gets it
// again on the next read.
bool BasicOsHost::TakePaint(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  for (const auto& w : windows_) {
    if (!w->alive || w->external || !w->needsPaint || !w->visible) continue;
    MSG paint{w->handle, WM_PAINT, 0, 0, TimeMs(), {0, 0}};
    if (!Matches(paint, window, filterMin, filterMax)) continue;
    *msg = paint;  // stays pending until BeginPaint or the default handler validates it
    return true;
  }
  return false;
}

bool BasicOsHost::TakeTimer(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  DWORD now = TimeMs();
  for (Timer& t : timers_) {
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
    // is 32.
    if (now - t.lastFired < t.periodMs) continue;
    // The callback travels in lParam, where DispatchMessage looks for it.
    MSG tick{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.callback), now, {0, 0}};
    if (!Matches(tick, window, filterMin, filterMax)) continue;
    *msg = tick;
    // Set to now, not moved on by one period, so missed ticks are not made up: a 10 ms timer first
    // read after 50 ms gives one tick.
    if (remove) t.lastFired = now;
    return true;
  }
  return false;
}

DWORD BasicOsHost::MsUntilNextTimer() {
  DWORD now = TimeMs();
  // The largest DWORD, the same value as INFINITE, is the answer when there is no timer.
  DWORD best = static_cast<DWORD>(-1);
  for (const Timer& t : timers_) {
    DWORD since = now - t.lastFired;
    // A due timer gives 0; one with a period of 100 that started 30 ms ago gives 70.
    DWORD left = since >= t.periodMs ? 0 : t.periodMs - since;
    best = std::min(best, left);
  }
  return best;
}

BOOL BasicOsHost::PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                              UINT removeFlags) {
  bool remove = (removeFlags & PM_REMOVE) != 0;
  // Messages already posted are served without pumping. Only when none matches are new events let
  // in and the queue tried again.
  if (TakePosted(msg, window, filterMin, filterMax, remove)) return TRUE;
  PumpEvents();
  if (TakePosted(msg, window, filterMin, filterMax, remove)) return TRUE;
  if (TakeQuit(msg, window, filterMin, filterMax, remove)) return TRUE;
  if (TakePaint(msg, window, filterMin, filterMax)) return TRUE;
  if (TakeTimer(msg, window, filterMin, filterMax, remove)) return TRUE;
  OnQueueEmpty();
  return FALSE;
}

BOOL BasicOsHost::GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  // -1 is neither 0 nor 1, so a caller that loops while the result is non-zero has to test for it.
  if (window && !IsWindow(window)) return -1;
  for (;;) {
    bool remove = true;
    // Short-circuiting sets the priority: each source is asked only if those before it had
    // nothing, and PumpEvents runs only after the first look at the queue fails.
    if (TakePosted(msg, window, filterMin, filterMax, remove) ||
        (PumpEvents(), TakePosted(msg, window, filterMin, filterMax, remove)) ||
        TakeQuit(msg, window, filterMin, filterMax, remove) ||
        TakePaint(msg, window, filterMin, filterMax) ||
        TakeTimer(msg, window, filterMin, filterMax, remove)) {
      // Zero for WM_QUIT is what ends the usual message loop.
      return msg->message == WM_QUIT ? 0 : 1;
    }
    if (!WaitForEvents(MsUntilNextTimer())) {
      // Nothing can ever arrive: report the queue as ended rather than wait forever.
      *msg = MSG{nullptr, WM_QUIT, 0, 0, TimeMs(), {0, 0}};
      return 0;
    }
  }
}

// Looks without removing, so a quit stays pending and timers keep their last firing time.
bool BasicOsHost::MessageWaiting() {
  MSG peeked{};
  return TakePosted(&peeked, nullptr, 0, 0, false) || TakeQuit(&peeked, nullptr, 0, 0, false) ||
         TakePaint(&peeked, nullptr, 0, 0) || TakeTimer(&peeked, nullptr, 0, 0, false);
}

bool BasicOsHost::WaitMessage(DWORD timeoutMs) {
  const DWORD start = TimeMs();
  for (;;) {
    if (MessageWaiting()) return true;
    PumpEvents();
    if (MessageWaiting()) return true;
    DWORD wait = MsUntilNextTimer();
    if (timeoutMs != INFINITE) {
      // Measured from the start on each round, so waking early does not stretch the total. With a
      // timeout of 100, 40 spent and the next timer 80 away, the wait is 60.
      const DWORD spent = TimeMs() - start;
      if (spent >= timeoutMs) return false;
      wait = std::min(wait, timeoutMs - spent);
    }
    if (!WaitForEvents(wait)) return false;
  }
}

bool BasicOsHost::IsWindowObscured(HWND) { return false; }

LRESULT BasicOsHost::DispatchMessage(const MSG& msg) {
  // A timer with a callback bypasses the window procedure, and the time it is given is that of the
  // dispatch, not of the tick.
  if (msg.message == WM_TIMER && msg.lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg.lParam)(msg.hwnd, WM_TIMER, msg.wParam, TimeMs());
    return 0;
  }
  return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

BOOL BasicOsHost::PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A message for a null window is queued too, but Matches lets it through only to reads without a
  // window filter.
  if (window && !Window(window)) return FALSE;
  posted_.push_back(MSG{window, message, wParam, lParam, TimeMs(), {0, 0}});
  return TRUE;
}

// Runs the window procedure at once, on the caller's stack and ahead of anything queued. An
// unknown, dead or external window answers 0, the same as a handler with nothing to report.
LRESULT BasicOsHost::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowRecord* w = Window(window);
  if (!w || w->external || !w->proc) return 0;
  WNDPROC proc = w->proc;
  return proc(window, message, wParam, lParam);
}

// Queues nothing: a second call before delivery replaces the exit code, and still only one WM_QUIT
// arrives. As posted messages are tried first, they come out before it.
void BasicOsHost::PostQuitMessage(int exitCode) {
  quitPosted_ = true;
  quitCode_ = exitCode;
}

LRESULT BasicOsHost::DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
  WindowRecord* w = MutableWindow(window);
  switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT:
      // Clears the pending paint for windows that draw nothing themselves; otherwise TakePaint
      // would offer the message for ever.
      if (w) w->needsPaint = false;
      return 0;
    case WM_SETCURSOR:
      if (w) SetCursor(w->classCursor);
      return 0;
    default: return 0;
  }
}

UINT_PTR BasicOsHost::SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) {
  if (window && !Window(window)) return 0;
  // Without a window the caller's id is ignored, and the returned one is what KillTimer needs.
  if (!window) id = nextTimerId_++;
  // The floor keeps a period of 0 from being due at every look.
  if (periodMs < 10) periodMs = 10;
  for (Timer& t : timers_) {
    // Setting an existing timer again changes it and restarts its period; no second one is added.
    if (t.window == window && t.id == id) {
      t.periodMs = periodMs;
      t.lastFired = TimeMs();
      t.callback = callback;
      return id;
    }
  }
  timers_.push_back(Timer{window, id, periodMs, TimeMs(), callback});
  return window ? (id ? id : 1) : id;
}

BOOL BasicOsHost::KillTimer(HWND window, UINT_PTR id) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == timers_.end()) return FALSE;
  timers_.erase(it);
  // Ticks already sitting in the posted queue go too, so none arrives after the timer is gone.
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [&](const MSG& m) {
                                 return m.hwnd == window && m.message == WM_TIMER && m.wParam == id;
                               }),
                posted_.end());
  return TRUE;
}

void BasicOsHost::GetLocalTime(SYSTEMTIME* out) {
  std::timespec now{};
  // Seconds and nanoseconds come from one reading, so the milliseconds belong to the second that
  // localtime_r converts.
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0.
  out->wYear = static_cast<WORD>(local.tm_year + 1900);
  out->wMonth = static_cast<WORD>(local.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  out->wDay = static_cast<WORD>(local.tm_mday);
  out->wHour = static_cast<WORD>(local.tm_hour);
  out->wMinute = static_cast<WORD>(local.tm_min);
  out->wSecond = static_cast<WORD>(local.tm_sec);
  out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

HCURSOR BasicOsHost::SetCursor(HCURSOR cursor) {
  HCURSOR previous = cursor_;
  cursor_ = cursor;
  // The cursor is shown only when there is one and the show count is not negative, the same rule
  // as in ShowCursor.
  ApplyCursor(cursor_ != nullptr && showCount_ >= 0);
  return previous;
}

int BasicOsHost::ShowCursor(BOOL show) {
  // A counter, not a switch: two hides need two shows to bring the cursor back.
  showCount_ += show ? 1 : -1;
  ApplyCursor(cursor_ != nullptr && showCount_ >= 0);
  return showCount_;
}

BOOL BasicOsHost::EnumDisplayDevices(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info) {
  // The caller's structure size has to survive the clearing.
  DWORD cb = info->cb;
  std::memset(info, 0, sizeof(*info));
  info->cb = cb;
  if (!device) {
    // A caller counts the index up until FALSE marks the end.
    if (index >= displays_.size()) return FALSE;
    const DisplayDevice& d = displays_[index];
    CopyText(info->DeviceName, sizeof(info->DeviceName), d.name);
    CopyText(info->DeviceString, sizeof(info->DeviceString), d.description);
    info->StateFlags = d.stateFlags;
    return TRUE;
  }
  // One monitor per attached adapter.
  for (const DisplayDevice& d : displays_) {
    if (d.name != device) continue;
    // Each attached adapter has one monitor, at index 0; a detached one has none.
    if (index != 0 || !(d.stateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) return FALSE;
    CopyText(info->DeviceName, sizeof(info->DeviceName), d.name + "\\Monitor0");
    CopyText(info->DeviceString, sizeof(info->DeviceString), "Monitor");
    info->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    return TRUE;
  }
  return FALSE;
}

BOOL BasicOsHost::EnumDisplaySettings(LPCSTR device, DWORD modeIndex, DEVMODEA* mode) {
  const DisplayDevice* found = nullptr;
  for (const DisplayDevice& d : displays_)
    if (!device || d.name == device) {
      found = &d;
      break;
    }
  // Only the current mode can be asked for, so a caller that lists modes from 0 gets FALSE at
  // once.
  if (!found || modeIndex != ENUM_CURRENT_SETTINGS ||
      !(found->stateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP))
    return FALSE;
  WORD size = mode->dmSize;
  std::memset(mode, 0, sizeof(*mode));
  mode->dmSize = size;
  CopyText(mode->dmDeviceName, sizeof(mode->dmDeviceName), found->name);
  mode->dmPosition = POINT{found->bounds.left, found->bounds.top};
  mode->dmPelsWidth = static_cast<DWORD>(found->bounds.right - found->bounds.left);
  mode->dmPelsHeight = static_cast<DWORD>(found->bounds.bottom - found->bounds.top);
  mode->dmBitsPerPel = found->bitsPerPixel;
  mode->dmDisplayFrequency = found->refreshHz;
  return TRUE;
}

HMONITOR BasicOsHost::MonitorFromRect(const RECT& rect, DWORD flags) {
  int best = -1;
  LONG bestArea = 0;
  int primary = -1;
  for (std::size_t i = 0; i < displays_.size(); ++i) {
    const DisplayDevice& d = displays_[i];
    if (!(d.stateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
    // The first attached display serves as primary until one with the primary flag replaces it.
    if (primary < 0 || (d.stateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE))
      primary = static_cast<int>(i);
    LONG area = Intersection(rect, d.bounds);
    // The strict comparison keeps the earlier display on a tie and ignores those that do not
    // overlap at all.
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  if (best < 0 && flags != MONITOR_DEFAULTTONULL) best = primary;
  // The handle is the index plus one, so that display 0 does not look like null.
  return best < 0 ? nullptr : reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(best + 1));
}

// Knows only the primary display's width and height; any other index, or a list without a primary
// display, gives 0.
int BasicOsHost::GetSystemMetrics(int index) {
  for (const DisplayDevice& d : displays_) {
    if (!(d.stateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE)) continue;
    if (index == SM_CXSCREEN) return d.bounds.right - d.bounds.left;
    if (index == SM_CYSCREEN) return d.bounds.bottom - d.bounds.top;
  }
  return 0;
}

HRSRC BasicOsHost::FindResource(LPCSTR name, LPCSTR type) {
  int id = ResourceId(name);
  if (id < 0) return nullptr;
  std::string typeName = TypeName(type);
  // The handle is the address of the table entry.
  for (Resource& r : resources_)
    if (r.id == id && r.type == typeName) return reinterpret_cast<HRSRC>(&r);
  return nullptr;
}

const void* BasicOsHost::ResourceData(HRSRC resource) {
  // Comparing addresses means an unknown handle gives null and is not dereferenced.
  for (Resource& r : resources_)
    if (reinterpret_cast<HRSRC>(&r) == resource) return r.data;
  return nullptr;
}

DWORD BasicOsHost::ResourceSize(HRSRC resource) {
  for (Resource& r : resources_)
    if (reinterpret_cast<HRSRC>(&r) == resource) return static_cast<DWORD>(r.size);
  return 0;
}

HBITMAP BasicOsHost::LoadBitmap(LPCSTR name) {
  // 2 is the number TypeName turns into "BITMAP".
  HRSRC found = FindResource(name, MAKEINTRESOURCEA(2));
  if (!found) return nullptr;
  BitmapImage image;
  if (!DecodeBmpImage(static_cast<const unsigned char*>(ResourceData(found)), ResourceSize(found),
                      &image))
    return nullptr;
  HBITMAP handle = reinterpret_cast<HBITMAP>(nextHandle_++);
  // The decoded image stays here until DeleteBitmap.
  bitmaps_[handle] = std::move(image);
  return handle;
}

int BasicOsHost::GetBitmapInfo(HBITMAP bitmap, BITMAP* out) {
  auto it = bitmaps_.find(bitmap);
  if (it == bitmaps_.end()) return 0;
  *out = BITMAP{0, it->second.width, it->second.height, it->second.width * 3, 1, 24, nullptr};
  // Returns the number of bytes filled in, or 0 for an unknown bitmap. The row length reported is
  // width x 3, as decoded rows have no padding.
  return static_cast<int>(sizeof(BITMAP));
}

BOOL BasicOsHost::DeleteBitmap(HBITMAP bitmap) { return bitmaps_.erase(bitmap) ? TRUE : FALSE; }

HDC BasicOsHost::BeginPaint(HWND window, PAINTSTRUCT* paint) {
  WindowRecord* w = MutableWindow(window);
  if (!w || w->external) return nullptr;
  // Settles the paint request, so TakePaint stops offering WM_PAINT. The whole client area is
  // reported as needing paint.
  w->needsPaint = false;
  HDC dc = reinterpret_cast<HDC>(nextHandle_++);
  // Binding the context to the window is what lets BitBlt draw through it.
  dcs_[dc] = Dc{window, nullptr};
  paint->hdc = dc;
  paint->fErase = FALSE;
  GetClientRect(window, &paint->rcPaint);
  return dc;
}

BOOL BasicOsHost::EndPaint(HWND, const PAINTSTRUCT* paint) {
  return dcs_.erase(paint->hdc) ? TRUE : FALSE;
}

HDC BasicOsHost::CreateCompatibleDC(HDC) {
  HDC dc = reinterpret_cast<HDC>(nextHandle_++);
  // Without a window the context can be a source for BitBlt but not its target.
  dcs_[dc] = Dc{nullptr, nullptr};
  return dc;
}

BOOL BasicOsHost::DeleteDC(HDC dc) { return dcs_.erase(dc) ? TRUE : FALSE; }

// Returns the earlier selection so that the caller can put it back. The new handle is not checked
// here; BitBlt fails later if it names no bitmap.
HGDIOBJ BasicOsHost::SelectObject(HDC dc, HGDIOBJ object) {
  auto it = dcs_.find(dc);
  if (it == dcs_.end()) return nullptr;
  HBITMAP previous = it->second.selected;
  it->second.selected = reinterpret_cast<HBITMAP>(object);
  // A fresh memory DC holds a 1 x 1 stock bitmap; hand back a token for it.
  return previous ? reinterpret_cast<HGDIOBJ>(previous) : GetStockObject(0x100);
}

BOOL BasicOsHost::BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                         int sourceY, DWORD rop) {
  auto t = dcs_.find(target);
  auto s = dcs_.find(source);
  // Only a plain copy onto a context from BeginPaint is supported.
  if (t == dcs_.end() || s == dcs_.end() || rop != SRCCOPY || !t->second.window) return FALSE;
  // Looked up at each copy, so a bitmap deleted while still selected makes the call fail.
  auto image = bitmaps_.find(s->second.selected);
  WindowRecord* w = MutableWindow(t->second.window);
  if (image == bitmaps_.end() || !w) return FALSE;
  return BlitToWindow(*w, x, y, width, height, image->second, sourceX, sourceY) ? TRUE : FALSE;
}

// Gives each key one spelling, so different ways of writing a path reach the same entry:
// "/Software//Demo/" becomes "Software\Demo".
std::string BasicOsHost::NormaliseKeyPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// Hands out a copy of the stored values. created is written only when a key is made, so the caller
// has to start it as false.
LONG BasicOsHost::LoadKey(const std::string& path, bool create, bool, RegistryValues* values,
                          bool* created) {
  auto it = memoryRegistry_.find(path);
  if (it == memoryRegistry_.end()) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    it = memoryRegistry_.emplace(path, RegistryValues{}).first;
    *created = true;
  }
  *values = it->second;
  return ERROR_SUCCESS;
}

LONG BasicOsHost::StoreKey(const std::string& path, const RegistryValues& values) {
  memoryRegistry_[path] = values;
  return ERROR_SUCCESS;
}

BasicOsHost::Key* BasicOsHost::KeyOf(HKEY key) {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : &it->second;
}

// Each open handle works on its own copy of the values. Changes reach the store when the handle is
// flushed or closed, and other handles already open keep what they loaded.
LONG BasicOsHost::RegOpenKey(HKEY parent, LPCSTR subKey, REGSAM access, bool create, HKEY* result,
                             DWORD* disposition) {
  std::string path;
  if (parent == HKEY_CURRENT_USER) {
    path = NormaliseKeyPath(subKey);
  } else if (Key* base = KeyOf(parent)) {
    // An empty subKey under an open key therefore opens the same key again.
    path = NormaliseKeyPath(base->path + "\\" + subKey);
  } else {
    return ERROR_INVALID_HANDLE;
  }
  // The root itself cannot be opened.
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  bool forWrite = (access & KEY_SET_VALUE) != 0;
  Key key;
  key.path = path;
  key.writable = forWrite;
  bool created = false;
  // Cleared first, so whatever it holds afterwards comes from this call.
  registryFailure_.clear();
  LONG status = LoadKey(path, create, forWrite, &key.values, &created);
  if (status != ERROR_SUCCESS) return status;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  HKEY handle = reinterpret_cast<HKEY>(nextHandle_++);
  keys_[handle] = std::move(key);
  *result = handle;
  return ERROR_SUCCESS;
}

LONG BasicOsHost::RegQueryValue(HKEY key, LPCSTR name, DWORD* type, BYTE* data, DWORD* size) {
  Key* k = KeyOf(key);
  if (!k) return ERROR_INVALID_HANDLE;
  auto it = k->values.find(name);
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = REG_DWORD;
  // Without a buffer the call only reports type and size, so callers can ask how much room they
  // need.
  if (!data) {
    if (size) *size = 4;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  // A buffer that is too small is left alone and told the size it needs.
  if (*size < 4) {
    *size = 4;
    return ERROR_MORE_DATA;
  }
  DWORD v = it->second;
  // Lowest byte first, the order ReadLe expects in RegSetValue: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(v >> (8 * i));
  *size = 4;
  return ERROR_SUCCESS;
}

LONG BasicOsHost::RegSetValue(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
  Key* k = KeyOf(key);
  if (!k) return ERROR_INVALID_HANDLE;
  // Writing needs KEY_SET_VALUE in the access the key was opened with.
  if (!k->writable) return ERROR_ACCESS_DENIED;
  // The store keeps DWORD values only.
  if (type != REG_DWORD || size != 4 || !data) return ERROR_INVALID_PARAMETER;
  k->values[name] = static_cast<DWORD>(ReadLe(data, 4));
  // Only the handle's copy has changed so far; the mark makes RegFlushKey or RegCloseKey store it.
  k->dirty = true;
  return ERROR_SUCCESS;
}

LONG BasicOsHost::RegFlushKey(HKEY key) {
  Key* k = KeyOf(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!k->dirty) return ERROR_SUCCESS;
  registryFailure_.clear();
  LONG status = StoreKey(k->path, k->values);
  // The mark stays after a failed store, so a later flush or the close tries again.
  if (status == ERROR_SUCCESS) k->dirty = false;
  return status;
}

LONG BasicOsHost::RegCloseKey(HKEY key) {
  Key* k = KeyOf(key);
  if (!k) return ERROR_INVALID_HANDLE;
  // Closing an unchanged key keeps the details of an earlier failure.
  if (k->dirty) registryFailure_.clear();
  LONG status = k->dirty ? StoreKey(k->path, k->values) : ERROR_SUCCESS;
  // The handle goes even if the store failed, so the status is the caller's only notice.
  keys_.erase(key);
  return status;
}
