#include "platform/os/desktop_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <vector>

extern char** environ;

namespace {
HINSTANCE Result(std::uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); }
std::vector<pid_t> g_started;  // openers not yet reaped
}  // namespace

bool DesktopOpenerArguments(const char* target, const char* argv[3]) {
  // An empty target, or one the opener would take for an option, is refused.
  if (!target || !target[0] || target[0] == '-') return false;
  argv[0] = "xdg-open";
  argv[1] = target;
  argv[2] = nullptr;
  return true;
}

HINSTANCE OpenWithDesktop(const char* target) {
  // Reap the openers started earlier that have ended (only ours).
  std::vector<pid_t> running;
  for (pid_t started : g_started)
    if (waitpid(started, nullptr, WNOHANG) == 0) running.push_back(started);
  g_started.swap(running);
  const char* argv[3];
  if (!DesktopOpenerArguments(target, argv)) return Result(2);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return Result(2);
  g_started.push_back(pid);
  return Result(42);
}
