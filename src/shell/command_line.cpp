#include "shell/command_line.h"

#include <cctype>
#include <cstdint>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips to the first decimal digit and reads the number there as a signed 32-bit value (wrapping
// as the 32-bit arithmetic does); 0 when no digit follows.
HWND ReadHandle(const char* p) {
  while (*p && !IsDigit(*p)) ++p;
  std::uint32_t value = 0;
  while (IsDigit(*p)) {
    value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    ++p;
  }
  std::int32_t handle = static_cast<std::int32_t>(value);
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle));
}

}  // namespace

RunMode ParseCommandLine(const char* commandLine, HWND* hostWindow) {
  *hostWindow = nullptr;
  const char* p = commandLine ? commandLine : "";

  // The program name: a quoted path is skipped whole, slashes and spaces inside it included.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ') ++p;
    if (*p == ' ') ++p;
  }

  while (*p && *p != '/' && *p != '-') ++p;
  if (!*p) return RunMode::Configure;
  ++p;  // past the switch character

  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  const char* rest = *p ? p + 1 : p;
  switch (letter) {
    case 'a': *hostWindow = ReadHandle(rest); return RunMode::ChangePassword;
    case 'c': *hostWindow = ReadHandle(rest); return RunMode::Configure;
    case 'p': *hostWindow = ReadHandle(rest); return RunMode::Preview;
    case 't': return RunMode::Test;
    default: return RunMode::Saver;
  }
}
