/*
 * Checks the thread count chosen for a number of cores, and that choosing it fills LP_NUM_THREADS
 * only when unset.
 */
#include "platform/d3d8/gl/software_rasteriser_threads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Zero or negative core counts still give one thread.
TEST(SoftwareRasteriserThreads, FourOrOnePerCoreWhereThereAreFewer) {
  const struct {
    long cores, threads;
  } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {16, 4}, {128, 4}};
  for (const auto& c : cases) EXPECT_EQ(SoftwareRasteriserThreads(c.cores), c.threads) << c.cores;
}

TEST(SoftwareRasteriserThreads, SetsTheVariableOnlyWhenTheUserHasNot) {
  const char* before = std::getenv("LP_NUM_THREADS");
  // Copied because later changes to the environment may invalidate the pointer from getenv;
  // afterwards the pointer only tells whether the variable was set.
  const std::string saved = before ? before : "";

  unsetenv("LP_NUM_THREADS");
  ChooseSoftwareRasteriserThreads();
  ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
  const long chosen = std::strtol(std::getenv("LP_NUM_THREADS"), nullptr, 10);
  EXPECT_GE(chosen, 1);
  EXPECT_LE(chosen, kSoftwareRasteriserThreads);

  setenv("LP_NUM_THREADS", "7", 1);
  ChooseSoftwareRasteriserThreads();
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "7");

  if (before)
    setenv("LP_NUM_THREADS", saved.c_str(), 1);
  else
    unsetenv("LP_NUM_THREADS");
}
