/*
 * Checks PackNamesEqual against a table of requested and stored names, one test run per row.
 * Slash, backslash and underscore count as the same separator, ASCII letters match in either case,
 * and a differing letter or length is a mismatch.
 */
#include <gtest/gtest.h>

#include "media/media_pack.h"

namespace {

struct NameCase {
  const char* requested;
  const char* stored;
  bool equal;
};

class PackNamesEqualTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PackNamesEqualTest, MatchesAsTheSceneSpellsIt) {
  const NameCase& c = GetParam();
  EXPECT_EQ(PackNamesEqual(c.requested, c.stored), c.equal) << c.requested << " vs " << c.stored;
}

// The prefix pair runs both ways round, so a comparison that stops at the end of either name fails
// one row. In the last row '[' and '{' differ by 0x20, just as 'a' and 'A' do, so folding by that
// bit alone would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackNamesEqualTest,
    ::testing::Values(
        NameCase{"Data/Land.eld", "Data\\Land.eld", true},
        NameCase{"Texture\\grass5.tga", "texture\\Grass5.tga", true},
        NameCase{"DATA/LAND.ELD", "data\\land.eld", true},
        NameCase{"Data_Land.eld", "Data\\Land.eld", true},  // '_' reads as a separator
        NameCase{"Data/Land.eld", "Data_Land.eld", true},
        NameCase{"Data/Land.eld", "Data\\Land.eld2", false},  // a prefix is not a match
        NameCase{"Data/Land.eld2", "Data\\Land.eld", false},
        NameCase{"Data/Land.eld", "Data\\Lund.eld", false}, NameCase{"", "", true},
        NameCase{"a", "", false},
        // Only ASCII letters fold: other bytes must be equal.
        NameCase{"caf\xe9", "CAF\xc9", false}, NameCase{"[x]", "{X}", false}));

}  // namespace
