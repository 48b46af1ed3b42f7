#pragma once
// The event log's lines among the diagnostics.

// Every event log line, whether or not its file is written, at the debug level of the
// diagnostics (an event log observer).
void EchoEventLogLine(const char* line);
