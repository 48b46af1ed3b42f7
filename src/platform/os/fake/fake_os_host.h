#pragma once
// The os host of the tests: a virtual millisecond clock that moves only when the test (or an
// idle step) moves it, messages scripted at virtual times, an in-memory registry whose opening
// can be made to fail, and records of message boxes, blits and shell opens.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/basic_os_host.h"

class FakeOsHost : public BasicOsHost {
 public:
  struct ShownBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
  };
  struct Blit {
    HWND window;
    int x, y, width, height, sourceX, sourceY;
    int imageWidth, imageHeight;
  };
  struct ShellOpen {
    std::string operation;
    std::string file;
  };
  struct Scripted {
    DWORD atTime;
    HWND window;  // null: the first top-level window this host created
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  FakeOsHost();

  // clock
  void SetTime(DWORD ms) { now_ = ms; }
  void Advance(DWORD ms) { now_ += ms; }
  DWORD Now() const { return now_; }
  // Advanced every time PeekMessage finds the queue empty (0: the clock stands still).
  void SetIdleStep(DWORD ms) { idleStep_ = ms; }
  // Called every time PeekMessage finds the queue empty, after the idle step.
  void SetIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }
  // Every read of the clock returns the next of these values first (for wrap-around tests).
  void QueueClockReadings(std::vector<DWORD> readings) { readings_ = std::move(readings); }

  // Windows reported as obscured (covered or unmapped) until cleared again.
  void SetObscured(HWND window, bool obscured) {
    if (obscured)
      obscured_.insert(window);
    else
      obscured_.erase(window);
  }
  bool IsWindowObscured(HWND window) override { return obscured_.count(window) != 0; }
  // How many waits for a message the host was asked for (the loop's idle waits).
  int MessageWaits() const { return messageWaits_; }
  bool WaitMessage(DWORD timeoutMs) override {
    ++messageWaits_;
    return BasicOsHost::WaitMessage(timeoutMs);
  }

  // A message delivered once the clock reaches atTime.
  void Script(DWORD atTime, HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // A top-level window of another program, seen by FindWindowA.
  HWND AddOtherProgramWindow(const std::string& className, const std::string& title);
  // A foreign window (the preview host's area) with the given client size.
  HWND AddForeignWindow(int width, int height);
  void RemoveForeignWindow(HWND window);

  void SetLocalTime(const SYSTEMTIME& time) {
    localTime_ = time;
    localTimeSet_ = true;
  }
  // Every registry open fails from now on (an unreadable or unwritable store).
  void SetRegistryFailing(bool failing) { registryFailing_ = failing; }
  RegistryValues* RegistryKey(const std::string& path);
  void SetRegistryValue(const std::string& path, const std::string& name, DWORD value);
  // Every key store in order: (path, values) as they were written.
  const std::vector<std::pair<std::string, RegistryValues>>& Stores() const { return stores_; }
  // Order in which values were set (name per RegSetValueExA call).
  const std::vector<std::string>& SetOrder() const { return setOrder_; }

  const std::vector<ShownBox>& Boxes() const { return boxes_; }
  const std::vector<Blit>& Blits() const { return blits_; }
  const std::vector<ShellOpen>& ShellOpens() const { return shellOpens_; }
  void FailWindowCreationAfter(int successes) { createBudget_ = successes; }
  // ShellExecuteA fails from now on (no desktop opener), after recording the request.
  void SetShellOpenFailing(bool failing) { shellOpenFailing_ = failing; }

  // OsHost
  DWORD TimeMs() override;
  void Sleep(DWORD ms) override { now_ += ms; }
  void GetLocalTime(SYSTEMTIME* time) override;
  int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override;
  HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                         LPCSTR directory, int showCommand) override;
  LONG RegSetValue(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size) override;

 protected:
  void PumpEvents() override;
  void OnQueueEmpty() override;
  bool WaitForEvents(DWORD timeoutMs) override;
  bool CreateNativeWindow(WindowRecord& window) override;
  bool BlitToWindow(WindowRecord& window, int x, int y, int width, int height,
                    const BitmapImage& image, int sourceX, int sourceY) override;
  bool ExternalClientRect(HWND window, RECT* rect) override;
  LONG LoadKey(const std::string& path, bool create, bool forWrite, RegistryValues* values,
               bool* created) override;
  LONG StoreKey(const std::string& path, const RegistryValues& values) override;

 private:
  std::set<HWND> obscured_;
  int messageWaits_ = 0;
  HWND FirstTopLevel() const;

  DWORD now_ = 0;
  DWORD idleStep_ = 0;
  std::function<void()> idleHook_;
  std::vector<DWORD> readings_;
  std::vector<Scripted> script_;
  std::vector<std::pair<HWND, RECT>> foreign_;
  std::uintptr_t nextForeign_ = 0x2000001;
  SYSTEMTIME localTime_{};
  bool localTimeSet_ = false;
  bool registryFailing_ = false;
  bool shellOpenFailing_ = false;
  int createBudget_ = -1;
  std::vector<std::pair<std::string, RegistryValues>> stores_;
  std::vector<std::string> setOrder_;
  std::vector<ShownBox> boxes_;
  std::vector<Blit> blits_;
  std::vector<ShellOpen> shellOpens_;
};
