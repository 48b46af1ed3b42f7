/*
 * Writes progress lines to a file and passes them to an optional process-wide observer. Open must
 * succeed before Line reaches the file; Close writes the end marker, which the destructor leaves
 * out.
 */
#include "log/event_log.h"

#include <cstring>

#include "platform/os/win_api.h"

namespace {
EventLogObserver g_observer = nullptr;
}  // namespace

void SetEventLogObserver(EventLogObserver observer) { g_observer = observer; }

CEventLog::~CEventLog() {
  if (stream_) std::fclose(stream_);
}

void CEventLog::WriteLine(const char* text) {
  if (!stream_) return;
  std::fwrite(text, 1, std::strlen(text), stream_);
  std::fwrite("\r\n", 1, 2, stream_);
  std::fflush(stream_);
}

void CEventLog::Open(const char* fileName) {
  if (!enabled) return;
  // Cleared first, so a failed reopen leaves the log closed.
  isOpen = false;
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  stream_ = fileName ? std::fopen(fileName, "wb") : nullptr;
  if (!stream_) {
    MessageBoxA(nullptr, "Warning", "Cant create log  file", MB_OK);
    return;
  }
  // Written through WriteLine, since Line keeps text from the file until isOpen is set.
  WriteLine("Log started");
  isOpen = true;
}

void CEventLog::Line(const char* text) {
  if (g_observer) g_observer(text ? text : "");
  if (!enabled || !isOpen) return;
  WriteLine(text ? text : "");
}

void CEventLog::Close() {
  if (!enabled || !isOpen) return;
  WriteLine("");
  WriteLine("Log finished");
  std::fclose(stream_);
  stream_ = nullptr;
  isOpen = false;
}
