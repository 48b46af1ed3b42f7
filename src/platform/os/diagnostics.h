#pragma once
// What the program tells a user who asks (--verbose, QUELLORIN_LOG=debug|info|warn): one line per
// event on standard error, "quellorin: LEVEL: text". Quiet by default, so a daemon's run leaves
// nothing in the user's session log. This is not the event log (its file, off by default): that
// one records the start-up stages as they always were; this one says what was chosen and why.

enum class DiagnosticLevel {
  Quiet = 0,  // nothing (the default)
  Warn = 1,   // something did not work and the run goes on without it
  Info = 2,   // what was chosen: renderer, mode (and render scale), audio device, settings
              // file, frame rate
  Debug = 3,  // everything above and each event log line
};

void SetDiagnosticLevel(DiagnosticLevel level);
DiagnosticLevel CurrentDiagnosticLevel();
inline bool DiagnosticWanted(DiagnosticLevel level) {
  return level != DiagnosticLevel::Quiet && level <= CurrentDiagnosticLevel();
}

// Reads QUELLORIN_LOG's value: "debug", "info", "warn" (also "warning"), "quiet" or "off",
// without regard to case. False for anything else.
bool ParseDiagnosticLevel(const char* text, DiagnosticLevel* level);

// Writes one line at the level when that level is wanted.
void Diagnose(DiagnosticLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
