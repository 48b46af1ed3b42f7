/*
 * Checks the overlay's placement arithmetic without a device. SetOverlayDefaults supplies the
 * layout, then LayOutClock and LayOutCounter fill an array owned by the caller and return how many
 * entries they wrote. Positions are fractions of the screen, and blanks produce no entry, so Spell
 * rebuilds the visible text from the x values to let the clock cases compare plain strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "gfx/overlay.h"

namespace {

OverlayLayout DefaultLayout() {
  OverlayState state;
  SetOverlayDefaults(state);
  return state.layout;
}

// The characters a placement list spells, with ' ' for a position left blank.
std::string Spell(const GlyphPlacement* placements, int count, float x0, float step) {
  // The index is the glyph number, so 10 is ':' and 11 is '.'. This string must keep the order of
  // the glyph numbering.
  static const char kChars[kGlyphCount + 1] = "0123456789:.AMP";
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Adding a half rounds to the nearest position; without it, float error could turn 6.9999 into
    // 6. Gaps before the position are then filled with spaces, but blanks after the last glyph
    // don't show.
    const int position = static_cast<int>((placements[i].x - x0) / step + 0.5f);
    while (static_cast<int>(text.size()) < position) text += ' ';
    text += kChars[placements[i].glyph];
  }
  return text;
}

TEST(OverlayDefaults, WhiteGlyphsAndShippedLayout) {
  OverlayState state;
  SetOverlayDefaults(state);
  EXPECT_EQ(state.overlayColour[0], 255);
  EXPECT_EQ(state.overlayColour[1], 255);
  EXPECT_EQ(state.overlayColour[2], 255);
  EXPECT_FLOAT_EQ(state.layout.glyphHeight, 0.06375f);
  EXPECT_FLOAT_EQ(state.layout.glyphWidth, 0.047f);
  EXPECT_FLOAT_EQ(state.layout.advance, 0.79f);
  EXPECT_FLOAT_EQ(state.layout.clockX, 0.69f);
  EXPECT_FLOAT_EQ(state.layout.clockY, 0.92f);
  EXPECT_FLOAT_EQ(state.layout.fpsX, 0.01f);
  EXPECT_FLOAT_EQ(state.layout.fpsY, 0.01f);
  // No quad exists until the device is created, and -1 can't be mistaken for a pool index.
  EXPECT_EQ(state.overlayQuad, -1);
}

struct ClockCase {
  // Always "HH:MM:SS" in 24-hour form, even when the twelve-hour clock is to be shown.
  const char* time;
  bool twentyFourHour;
  const char* shown;  // position by position, ' ' where nothing is drawn
};

class ClockLayoutTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockLayoutTest, ShowsTheTimeInItsForm) {
  const ClockCase c = GetParam();
  const OverlayLayout layout = DefaultLayout();
  const float step = layout.glyphWidth * layout.advance;
  // Must match the origin LayOutClock uses for each form, or Spell would shift every character.
  const float x0 = c.twentyFourHour ? layout.clockX : layout.clockX - 2 * step;
  GlyphPlacement placements[kMaxClockGlyphs];
  const int count = LayOutClock(layout, c.time, c.twentyFourHour, placements);
  EXPECT_EQ(Spell(placements, count, x0, step), c.shown);
  for (int i = 0; i < count; ++i) EXPECT_FLOAT_EQ(placements[i].y, 0.92f);
}

// The twelve-hour cases cover the edges of the conversion: hour 0 reads 12 AM, hour 12 stays 12
// PM, 13 wraps to 1, and 9 loses its leading zero. The 24-hour form keeps its zeros.
INSTANTIATE_TEST_SUITE_P(Times, ClockLayoutTest,
                         ::testing::Values(ClockCase{"00:30:15", false, "12:30:15AM"},
                                           ClockCase{"12:00:00", false, "12:00:00PM"},
                                           ClockCase{"13:07:09", false, " 1:07:09PM"},
                                           ClockCase{"09:05:00", false, " 9:05:00AM"},
                                           ClockCase{"11:59:59", false, "11:59:59AM"},
                                           ClockCase{"23:59:59", true, "23:59:59"},
                                           ClockCase{"00:00:00", true, "00:00:00"}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) {
                           // GoogleTest names may hold only letters, digits and underscores, so
                           // the colons are dropped: "00:30:15" becomes H12_003015.
                           std::string name = info.param.twentyFourHour ? "H24_" : "H12_";
                           for (const char* c = info.param.time; *c; ++c) {
                             if (*c != ':') name += *c;
                           }
                           return name;
                         });

TEST(ClockLayout, TwentyFourHourClockStartsAtClockX) {
  const OverlayLayout layout = DefaultLayout();
  GlyphPlacement placements[kMaxClockGlyphs];
  ASSERT_EQ(LayOutClock(layout, "23:59:59", true, placements), 8);
  EXPECT_FLOAT_EQ(placements[0].x, 0.69f);
  // The last character starts at 0.94991 and, being 0.047 wide, ends at 0.99691, just inside the
  // screen.
  EXPECT_FLOAT_EQ(placements[7].x, 0.69f + 7 * 0.047f * 0.79f);
}

TEST(ClockLayout, TwelveHourClockStartsTwoCharactersLeft) {
  const OverlayLayout layout = DefaultLayout();
  GlyphPlacement placements[kMaxClockGlyphs];
  ASSERT_EQ(LayOutClock(layout, "00:30:15", false, placements), 10);
  // Two steps of 0.03713 make 0.07426. The twelve-hour form has two more characters, so starting
  // two steps earlier makes both forms end at the same place.
  EXPECT_NEAR(placements[0].x, 0.69f - 0.07426f, 1e-6f);
  EXPECT_EQ(placements[8].glyph, kGlyphA);
  EXPECT_EQ(placements[9].glyph, kGlyphM);
  // A blank first position is skipped, not moved: the 1 of 1 PM stays at position 1.
  ASSERT_EQ(LayOutClock(layout, "13:07:09", false, placements), 9);
  EXPECT_EQ(placements[0].glyph, 1);
  EXPECT_NEAR(placements[0].x, 0.69f - 0.07426f + 0.047f * 0.79f, 1e-6f);
  // Entry numbers run one behind positions when the first place is blank: the P is entry 7 but
  // stands at position 8.
  EXPECT_EQ(placements[7].glyph, kGlyphP);
}

TEST(CounterLayout, ZeroDrawsOneGlyph) {
  const OverlayLayout layout = DefaultLayout();
  GlyphPlacement placements[kMaxCounterGlyphs];
  ASSERT_EQ(LayOutCounter(layout, 0, placements), 1);
  EXPECT_EQ(placements[0].glyph, 0);
  EXPECT_FLOAT_EQ(placements[0].x, 0.01f);
  EXPECT_FLOAT_EQ(placements[0].y, 0.01f);
}

TEST(CounterLayout, FourDigitsAdvanceByGlyphWidthTimesAdvance) {
  const OverlayLayout layout = DefaultLayout();
  GlyphPlacement placements[kMaxCounterGlyphs];
  ASSERT_EQ(LayOutCounter(layout, 1234, placements), 4);
  const float xs[4] = {0.01f, 0.04713f, 0.08426f, 0.12139f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(placements[i].glyph, i + 1);
    EXPECT_NEAR(placements[i].x, xs[i], 1e-6f);
  }
}

TEST(CounterLayout, MinusSignDrawsTheDot) {
  const OverlayLayout layout = DefaultLayout();
  GlyphPlacement placements[kMaxCounterGlyphs];
  // Written as a subtraction because 2147483648 does not fit an int. It is the longest value the
  // counter can show: a sign and ten digits, 11 entries.
  ASSERT_EQ(LayOutCounter(layout, -2147483647 - 1, placements), 11);
  EXPECT_EQ(placements[0].glyph, kGlyphDot);
  EXPECT_EQ(placements[1].glyph, 2);
}

}  // namespace
