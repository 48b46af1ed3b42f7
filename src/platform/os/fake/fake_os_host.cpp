/*
 * Simulates an os host on a virtual clock, so that waiting for a message or sleeping moves a
 * counter instead of taking real time. Scripted messages wait in a list sorted by time, and the
 * pump passes the due ones to the base host's queue, or destroys the target window. Blits, message
 * boxes, shell opens and registry writes are recorded for later inspection. Window creation, shell
 * opens and registry access can each be set to fail.
 */
#include "platform/os/fake/fake_os_host.h"

#include <algorithm>

FakeOsHost::FakeOsHost() {
  DisplayDevice primary;
  primary.name = "\\\\.\\DISPLAY1";
  primary.description = "Virtual display";
  primary.stateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  primary.bounds = RECT{0, 0, 1024, 768};
  SetDisplayDevices({primary});
  SetCommandLine("quellorin.scr");
}

// Queued readings are handed out first and leave now_ untouched, so they do not make scripted
// messages due.
DWORD FakeOsHost::TimeMs() {
  if (!readings_.empty()) {
    DWORD value = readings_.front();
    readings_.erase(readings_.begin());
    return value;
  }
  return now_;
}

void FakeOsHost::Script(DWORD atTime, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  script_.push_back(Scripted{atTime, window, message, wParam, lParam});
  // The pump looks only at the front entry, so the list must stay sorted; the stable sort keeps
  // messages with equal times in the order they were scripted.
  std::stable_sort(script_.begin(), script_.end(),
                   [](const Scripted& a, const Scripted& b) { return a.atTime < b.atTime; });
}

HWND FakeOsHost::AddOtherProgramWindow(const std::string& className, const std::string& title) {
  return AddExternalWindow(className, title, nullptr, RECT{0, 0, 640, 480});
}

HWND FakeOsHost::AddForeignWindow(int width, int height) {
  HWND handle = reinterpret_cast<HWND>(nextForeign_++);
  foreign_.push_back({handle, RECT{0, 0, width, height}});
  return handle;
}

void FakeOsHost::RemoveForeignWindow(HWND window) {
  foreign_.erase(std::remove_if(foreign_.begin(), foreign_.end(),
                                [&](const auto& f) { return f.first == window; }),
                 foreign_.end());
}

bool FakeOsHost::ExternalClientRect(HWND window, RECT* rect) {
  for (const auto& f : foreign_) {
    if (f.first != window) continue;
    if (rect) *rect = f.second;
    return true;
  }
  return false;
}

HWND FakeOsHost::FirstTopLevel() const {
  std::vector<const WindowRecord*> windows = Windows();
  return windows.empty() ? nullptr : windows.front()->handle;
}

void FakeOsHost::PumpEvents() {
  // The signed difference keeps the test right when the clock wraps: with atTime 0xFFFFFFF0 and
  // now_ 0x10 it is 32, so the message is due.
  while (!script_.empty() && static_cast<LONG>(now_ - script_.front().atTime) >= 0) {
    Scripted s = script_.front();
    script_.erase(script_.begin());
    // A null window is resolved at delivery, so a script may be written before the window exists.
    HWND target = s.window ? s.window : FirstTopLevel();
    if (s.message == WM_DESTROY) {
      // The window is destroyed from outside (the preview host closing its area).
      DestroyWindow(target);
      continue;
    }
    PostMessage(target, s.message, s.wParam, s.lParam);
  }
}

void FakeOsHost::OnQueueEmpty() {
  now_ += idleStep_;
  if (idleHook_) idleHook_();
}

// Jumps to the next scripted message or the timeout, whichever is nearer: at 100, with a message
// at 150 and a timeout of 30, the clock moves to 130. True therefore does not promise a message.
// With no script and no timer, nothing could end the wait, hence false.
bool FakeOsHost::WaitForEvents(DWORD timeoutMs) {
  if (!script_.empty()) {
    DWORD untilScript =
        static_cast<LONG>(script_.front().atTime - now_) > 0 ? script_.front().atTime - now_ : 0;
    now_ += std::min(untilScript, timeoutMs);
    return true;
  }
  if (timeoutMs == static_cast<DWORD>(-1)) return false;
  now_ += timeoutMs;
  return true;
}

bool FakeOsHost::CreateNativeWindow(WindowRecord&) {
  // A negative budget means no limit; a budget of 2 lets two creations through and fails those
  // after.
  if (createBudget_ == 0) return false;
  if (createBudget_ > 0) --createBudget_;
  return true;
}

bool FakeOsHost::BlitToWindow(WindowRecord& window, int x, int y, int width, int height,
                              const BitmapImage& image, int sourceX, int sourceY) {
  blits_.push_back(
      Blit{window.handle, x, y, width, height, sourceX, sourceY, image.width, image.height});
  return true;
}

void FakeOsHost::GetLocalTime(SYSTEMTIME* time) {
  if (localTimeSet_) {
    *time = localTime_;
  } else {
    BasicOsHost::GetLocalTime(time);
  }
}

int FakeOsHost::MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  boxes_.push_back(ShownBox{owner, text, caption, type});
  return IDOK;
}

HINSTANCE FakeOsHost::ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int) {
  shellOpens_.push_back(ShellOpen{operation ? operation : "", file ? file : ""});
  // Results above 32 count as success, so 42 reports a started opener and 2 a failure.
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(shellOpenFailing_ ? 2 : 42));
}

RegistryValues* FakeOsHost::RegistryKey(const std::string& path) {
  auto it = memoryRegistry_.find(path);
  return it == memoryRegistry_.end() ? nullptr : &it->second;
}

void FakeOsHost::SetRegistryValue(const std::string& path, const std::string& name, DWORD value) {
  memoryRegistry_[path][name] = value;
}

LONG FakeOsHost::RegSetValue(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
  LONG status = BasicOsHost::RegSetValue(key, name, type, data, size);
  // Only accepted values enter the order list.
  if (status == ERROR_SUCCESS) setOrder_.push_back(name);
  return status;
}

LONG FakeOsHost::LoadKey(const std::string& path, bool create, bool forWrite,
                         RegistryValues* values, bool* created) {
  if (registryFailing_) {
    NoteRegistryFailure("the fake store: refused");
    return ERROR_ACCESS_DENIED;
  }
  return BasicOsHost::LoadKey(path, create, forWrite, values, created);
}

LONG FakeOsHost::StoreKey(const std::string& path, const RegistryValues& values) {
  if (registryFailing_) {
    NoteRegistryFailure("the fake store: refused");
    return ERROR_ACCESS_DENIED;
  }
  // Recorded before the base store runs, so its result does not affect the list; refused stores
  // never get here.
  stores_.push_back({path, values});
  return BasicOsHost::StoreKey(path, values);
}
