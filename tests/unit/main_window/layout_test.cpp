#include <gtest/gtest.h>

#include "main_window/form_main_layout.h"

namespace nobaru::main_window {
namespace {

bool Same(const TwipRect& a, const TwipRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST(Layout, AtTheDesignSizeEveryControlKeepsItsRectangle) {
  for (const ButtonSpec& b : kButtons)
    EXPECT_TRUE(Same(GrownRect(b.rect, Stretch::Keep, 0, 0), b.rect)) << b.name;
  for (const EntrySpec& e : kEntries)
    EXPECT_TRUE(Same(GrownRect(e.rect, Stretch::Width, 0, 0), e.rect)) << e.name;
  EXPECT_TRUE(Same(GrownRect(kWB1Rect, Stretch::UpperPane, 0, 0), kWB1Rect));
  EXPECT_TRUE(Same(GrownRect(kWB2Rect, Stretch::LowerPane, 0, 0), kWB2Rect));
  // A window can be no smaller than its design: nothing shrinks.
  EXPECT_TRUE(Same(GrownRect(kWB1Rect, Stretch::UpperPane, -300, -300), kWB1Rect));
}

TEST(Layout, ALargerWindowGivesTheRoomToThePanes) {
  const int dx = 3000, dy = 2000;
  const TwipRect wb1 = GrownRect(kWB1Rect, Stretch::UpperPane, dx, dy);
  const TwipRect wb2 = GrownRect(kWB2Rect, Stretch::LowerPane, dx, dy);
  const TwipRect strip = GrownRect(kStripRect, Stretch::Width, dx, dy);
  EXPECT_EQ(wb1.width, kWB1Rect.width + dx);
  EXPECT_EQ(wb2.width, kWB2Rect.width + dx);
  EXPECT_EQ(wb1.height - kWB1Rect.height + wb2.height - kWB2Rect.height, dy);
  EXPECT_GT(wb1.height - kWB1Rect.height, wb2.height - kWB2Rect.height);
  // The strip stays between the panes, touching both as in the design.
  EXPECT_EQ(strip.top - kStripRect.top, wb1.top + wb1.height - (kWB1Rect.top + kWB1Rect.height));
  EXPECT_EQ(wb2.top - kWB2Rect.top, strip.top - kStripRect.top);
  EXPECT_EQ(strip.width, kStripRect.width + dx);

  struct Case {
    TwipRect design;
    int moved_right, moved_down;
    const char* what;
  };
  const int down = strip.top - kStripRect.top;
  const Case cases[] = {
      {{120, 0, 855, 375}, 0, 0, "戻る stays top left"},
      {{13320, 0, 1335, 375}, dx, 0, "終了 follows the right edge"},
      {{12000, 2640, 2655, 270}, dx, 0, "the date box in the right column"},
      {{360, 7320, 3255, 255}, 0, down, "the copy button on the strip's left"},
      {{11040, 7560, 855, 240}, dx, down, "表示 on the strip's right part"},
      {{12000, 9480, 2535, 375}, dx, down, "ぬぺろ below the strip"},
  };
  for (const Case& c : cases) {
    const TwipRect r = GrownRect(c.design, Stretch::Keep, dx, dy);
    EXPECT_EQ(r.left - c.design.left, c.moved_right) << c.what;
    EXPECT_EQ(r.top - c.design.top, c.moved_down) << c.what;
    EXPECT_EQ(r.width, c.design.width) << c.what;
  }
}

}  // namespace
}  // namespace nobaru::main_window
