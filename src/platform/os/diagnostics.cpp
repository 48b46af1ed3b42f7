/*
 * Filters diagnostics by one process-wide level and prints those that pass to standard error. The
 * level is atomic, so one thread may change it while others log. Parsing only translates text into
 * a level and leaves storing it to the caller.
 */
#include "platform/os/diagnostics.h"

#include <strings.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<DiagnosticLevel> g_level{DiagnosticLevel::Quiet};

const char* LevelName(DiagnosticLevel level) {
  switch (level) {
    case DiagnosticLevel::Warn: return "warn";
    case DiagnosticLevel::Info: return "info";
    case DiagnosticLevel::Debug: return "debug";
    default: return "";
  }
}

}  // namespace

void SetDiagnosticLevel(DiagnosticLevel level) { g_level = level; }

DiagnosticLevel CurrentDiagnosticLevel() { return g_level; }

// Null or unknown text returns false and leaves *level as it was, so a caller can preset a
// default.
bool ParseDiagnosticLevel(const char* text, DiagnosticLevel* level) {
  if (!text) return false;
  struct Name {
    const char* text;
    DiagnosticLevel level;
  };
  static constexpr Name kNames[] = {
      {"debug", DiagnosticLevel::Debug}, {"info", DiagnosticLevel::Info},
      {"warn", DiagnosticLevel::Warn},   {"warning", DiagnosticLevel::Warn},
      {"quiet", DiagnosticLevel::Quiet}, {"off", DiagnosticLevel::Quiet},
  };
  for (const Name& name : kNames) {
    if (strcasecmp(text, name.text) == 0) {
      *level = name.level;
      return true;
    }
  }
  return false;
}

void Diagnose(DiagnosticLevel level, const char* format, ...) {
  if (!DiagnosticWanted(level)) return;
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 1023 characters plus the terminator instead of overrunning the buffer.
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  // One write per line, so lines from the sound threads never interleave mid-line.
  std::fprintf(stderr, "quellorin: %s: %s\n", LevelName(level), text);
}
