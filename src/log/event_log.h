#pragma once
// The plain-text progress log of one run: a line per completed start-up stage or failure, with
// no time stamp, each line ending in CR LF and flushed at once so the file is complete up to the
// last line even if the process dies. Nothing happens unless the log is enabled.

#include <cstdio>

// Sees every line a log is given, whether or not the log is enabled or open: how a measuring
// run times the start-up stages. Null (the default) for none.
using EventLogObserver = void (*)(const char* line);
void SetEventLogObserver(EventLogObserver observer);

class CEventLog {
 public:
  CEventLog() = default;
  ~CEventLog();
  CEventLog(const CEventLog&) = delete;
  CEventLog& operator=(const CEventLog&) = delete;

  void Open(const char* fileName);
  void Line(const char* text);
  void Close();

  bool enabled = true;  // replaced by the application's logging switch before Open
  bool isOpen = false;

 private:
  void WriteLine(const char* text);
  std::FILE* stream_ = nullptr;
};
