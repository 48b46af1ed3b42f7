#pragma once
// A file written under a temporary name beside its final one and renamed into place only once
// every byte was written, synced and closed without error: a failed write leaves nothing under
// the final name. A destination that already exists and is not a regular file (a device such as
// /dev/full, a pipe) cannot be renamed onto; it is written in place and its errors reported.

#include <cstdio>
#include <string>

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile() { Abandon(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // False (with error() set) when the file cannot be made.
  bool Open(const std::string& path);
  // The open stream; null before Open and after Commit or Abandon.
  std::FILE* stream() const { return file_; }
  // Writes through the stream; false (with error() set, the file abandoned) when it fell short.
  bool Write(const void* bytes, std::size_t size);
  // Flushes, syncs, closes and renames onto the final name. False (with error() set) when any
  // of it failed; the temporary file is gone then.
  bool Commit();
  // Closes and removes the temporary file; the final name is left as it was.
  void Abandon();

  // "PATH: reason" of the first failure.
  const std::string& error() const { return error_; }

 private:
  bool Fail(int errorNumber);

  std::string path_;
  std::string temporary_;  // empty when written in place
  std::FILE* file_ = nullptr;
  std::string error_;
};

// Writes `size` bytes to `path` through a StagedFile; on failure *error says why.
bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size,
                    std::string* error);
