#include "app/event_line_echo.h"

#include <string>

#include "platform/os/diagnostics.h"

void EchoEventLogLine(const char* line) {
  if (line[0] != '\0' && DiagnosticWanted(DiagnosticLevel::Debug)) {
    // The log's lines are code page 1251 (one starts with a Cyrillic letter); a terminal reads
    // UTF-8. Letters become theirs, any other byte above 127 a question mark.
    std::string text;
    for (const char* c = line; *c; ++c) {
      unsigned char byte = static_cast<unsigned char>(*c);
      if (byte < 0x80) {
        text += *c;
      } else if (byte >= 0xC0) {
        unsigned code = 0x410u + (byte - 0xC0u);
        text += static_cast<char>(0xC0u | (code >> 6));
        text += static_cast<char>(0x80u | (code & 0x3Fu));
      } else {
        text += '?';
      }
    }
    Diagnose(DiagnosticLevel::Debug, "event: %s", text.c_str());
  }
}
