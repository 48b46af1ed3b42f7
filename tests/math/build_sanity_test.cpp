// The build's own promises: programs land where the README says they do.
#include <gtest/gtest.h>

#include <filesystem>

TEST(Build, SaverLandsAtTopOfBuildFolder) {
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QUELLORIN_BUILD_DIR) / "quellorin"));
}
