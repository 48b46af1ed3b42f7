// Dropping the pages of read-only file bytes must take them out of the process and lose
// nothing: a later read gives the file's bytes again. Only whole pages inside a range go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/process_memory.h"

namespace {

const long kPage = sysconf(_SC_PAGESIZE);

// A file of `pages` pages of a known pattern, mapped read-only for the rest of the process (the
// ranges handed to AddReleasableFileBytes are dropped again at every release).
const std::uint8_t* MapPatternFile(int pages, std::vector<std::uint8_t>* pattern) {
  pattern->resize(static_cast<std::size_t>(pages) * kPage);
  for (std::size_t i = 0; i < pattern->size(); ++i)
    (*pattern)[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  char path[] = "/tmp/process_memory_testXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return nullptr;
  const bool written =
      write(fd, pattern->data(), pattern->size()) == static_cast<ssize_t>(pattern->size());
  void* mapped =
      written ? mmap(nullptr, pattern->size(), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  close(fd);
  unlink(path);
  return mapped == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(mapped);
}

// The resident kilobytes of the mapping that starts at `start`, from /proc/self/smaps.
long ResidentKb(const void* start) {
  char head[32];
  std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(start));
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    if (line.rfind(head, 0) == 0)
      inside = true;
    else if (inside && line.rfind("Rss:", 0) == 0)
      return std::stol(line.substr(4));
  }
  return -1;
}

// Reads a byte of every page, so each is mapped in (the reads must not be optimised away).
void TouchAll(const std::uint8_t* data, std::size_t size) {
  const volatile std::uint8_t* bytes = data;
  for (std::size_t i = 0; i < size; i += 512) (void)bytes[i];
}

TEST(ProcessMemory, ReleasedFilePagesLeaveTheProcessAndReadBackUnchanged) {
  std::vector<std::uint8_t> pattern;
  const std::uint8_t* data = MapPatternFile(8, &pattern);
  ASSERT_NE(data, nullptr);
  TouchAll(data, pattern.size());
  ASSERT_EQ(ResidentKb(data), 8 * kPage / 1024);

  AddReleasableFileBytes(data, pattern.size());
  EXPECT_GE(ReleaseIdleMemory(), pattern.size());
  EXPECT_EQ(ResidentKb(data), 0);
  EXPECT_EQ(std::memcmp(data, pattern.data(), pattern.size()), 0) << "the file's bytes come back";
  EXPECT_EQ(ResidentKb(data), 8 * kPage / 1024);
  // The loaders' own release, without the allocator's trim, drops them the same way.
  EXPECT_GE(ReleaseFileBytes(), pattern.size());
  EXPECT_EQ(ResidentKb(data), 0);
}

TEST(ProcessMemory, OnlyTheWholePagesInsideARangeAreDropped) {
  std::vector<std::uint8_t> pattern;
  const std::uint8_t* data = MapPatternFile(4, &pattern);
  ASSERT_NE(data, nullptr);
  TouchAll(data, pattern.size());
  const struct {
    std::size_t begin, end;
  } ranges[] = {
      {100, 2 * static_cast<std::size_t>(kPage) - 1},  // no whole page: nothing
      {static_cast<std::size_t>(kPage) - 1,
       3 * static_cast<std::size_t>(kPage) + 1},  // pages 1 and 2
  };
  for (const auto& r : ranges) AddReleasableFileBytes(data + r.begin, r.end - r.begin);
  AddReleasableFileBytes(nullptr, 4096);  // ignored
  ReleaseIdleMemory();
  // Pages 0 and 3 stay; they may hold a neighbour's bytes.
  EXPECT_EQ(ResidentKb(data), 2 * kPage / 1024);
  EXPECT_EQ(std::memcmp(data, pattern.data(), pattern.size()), 0);
}

TEST(ProcessMemory, TheReturnerReleasesAtItsFirstTickThenEveryPeriod) {
  std::vector<std::uint8_t> pattern;
  const std::uint8_t* data = MapPatternFile(2, &pattern);
  ASSERT_NE(data, nullptr);
  AddReleasableFileBytes(data, pattern.size());
  FreeMemoryReturner returner;
  const struct {
    unsigned long nowMs;
    bool released;
  } ticks[] = {
      {1000, true},  // the first call: loading is over
      {1000 + FreeMemoryReturner::kEveryMs - 1, false},
      {1000 + FreeMemoryReturner::kEveryMs, true},
      {1000 + FreeMemoryReturner::kEveryMs + 5, false},
  };
  for (const auto& t : ticks) {
    TouchAll(data, pattern.size());
    returner.Tick(t.nowMs);
    EXPECT_EQ(ResidentKb(data) == 0, t.released) << t.nowMs;
  }
}

}  // namespace
