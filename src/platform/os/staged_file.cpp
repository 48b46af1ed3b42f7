/*
 * Writes a file so that its final name changes only after a complete, synced write. Open makes a
 * temporary file beside the destination, or opens a destination that is not a regular file
 * directly; Write appends to the stream, and Commit flushes, closes and renames. An empty
 * temporary_ marks the in-place case, which gets neither the sync nor the rename. Each failing
 * step goes through Fail, which records the reason and cleans up, so later calls find no stream
 * and return false.
 */
#include "platform/os/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Keeps the first reason until the next Open clears it. Callers pass errno by value, so the
// cleanup here cannot disturb it.
bool StagedFile::Fail(int errorNumber) {
  if (error_.empty()) error_ = path_ + ": " + std::strerror(errorNumber);
  Abandon();
  return false;
}

bool StagedFile::Open(const std::string& path) {
  Abandon();
  path_ = path;
  error_.clear();
  // stat follows symbolic links, so a link to a device counts as the device.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) return Fail(EISDIR);
    file_ = std::fopen(path.c_str(), "wb");
    return file_ ? true : Fail(errno);
  }
  // mkstemp fills in the X's in place. The same directory keeps the rename within one filesystem,
  // which rename requires.
  std::string name = path + ".partial-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return Fail(errno);
  temporary_ = name;
  // The file gets the mode a plain create would give it, or the one it had before.
  mode_t mode = 0;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0 || !(file_ = ::fdopen(fd, "wb"))) {
    const int e = errno;
    // Without a stream, nothing else owns the descriptor; once fdopen succeeds, fclose would close
    // it.
    if (!file_) ::close(fd);
    return Fail(e);
  }
  return true;
}

bool StagedFile::Write(const void* bytes, std::size_t size) {
  if (!file_) return false;
  // Cleared so that a short write that sets no errno is reported as EIO, not as a stale error.
  errno = 0;
  if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) return Fail(errno ? errno : EIO);
  return true;
}

bool StagedFile::Commit() {
  if (!file_) return false;
  std::FILE* file = file_;
  // Cleared before fclose, so that Abandon, reached through Fail, cannot close the stream twice.
  file_ = nullptr;
  int failure = 0;
  errno = 0;
  if (std::fflush(file) != 0 || std::ferror(file)) failure = errno ? errno : EIO;
  if (!failure && !temporary_.empty() && ::fsync(::fileno(file)) != 0) failure = errno;
  if (std::fclose(file) != 0 && !failure) failure = errno;
  if (!failure && !temporary_.empty() && std::rename(temporary_.c_str(), path_.c_str()) != 0)
    failure = errno;
  if (failure) return Fail(failure);
  // With the name forgotten, a later Abandon or the destructor has nothing to unlink.
  temporary_.clear();
  return true;
}

void StagedFile::Abandon() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool WriteWholeFile(const std::string& path, const void* bytes, std::size_t size,
                    std::string* error) {
  StagedFile file;
  const bool ok = file.Open(path) && file.Write(bytes, size) && file.Commit();
  if (!ok && error) *error = file.error();
  return ok;
}
