#include <gtest/gtest.h>

#include "main_window/form_main_layout.h"

namespace nobaru::main_window {
namespace {

bool Same(const TwipRect& a, const TwipRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// The design's figures, as the window's design gives them; 0 where it gives none.
struct DesignRect {
  std::string_view name;
  int left, top, width, height;
};
constexpr DesignRect kDesign[] = {
    {"commandBack", 120, 0, 855, 375},        {"commandForward", 960, 0, 855, 375},
    {"commandUpdate", 1920, 0, 855, 375},     {"cmdList", 10320, 0, 1575, 375},
    {"commandHowtouse", 12000, 0, 1335, 375}, {"commandEnd", 13320, 0, 1335, 375},
    {"cmdCopyUrl", 360, 7320, 3255, 255},     {"commandInyou", 360, 7560, 3255, 255},
    {"textURL", 3840, 7360, 6255, 270},       {"textMSGNo", 10200, 7340, 0, 0},
    {"commandMSGNoClear", 10200, 7560, 0, 0}, {"cmdShowSled", 11040, 7560, 0, 0},
    {"txtAllComment", 12240, 7350, 0, 0},     {"txtLastCommentNo", 12240, 7605, 0, 0},
    {"commandCT", 12000, 1320, 1335, 375},    {"cmdOpenSettei", 13320, 1320, 1335, 375},
    {"Label7", 12000, 2400, 0, 0},            {"textLast_Access", 12000, 2640, 2655, 270},
    {"Label2", 12120, 3000, 0, 0},            {"cmdPost", 12000, 3480, 1335, 375},
    {"cmdUpdate", 13320, 3480, 1335, 375},    {"commandSearch", 12000, 4680, 1335, 375},
    {"commandStop", 13320, 4680, 1335, 375},  {"commandChat", 12000, 5400, 1335, 255},
    {"commandChat2", 13320, 5400, 1335, 255}, {"Command1", 12000, 8040, 2535, 375},
    {"Label5", 12000, 8400, 2535, 255},       {"Label6", 12120, 8760, 2415, 615},
    {"Command2", 12000, 9480, 2535, 375},
    // 240 high, not 270: the design's box would run 30 twips into the chat buttons below.
    {"textIP", 12000, 5160, 2655, 240},
};

const TwipRect* LaidOut(std::string_view name) {
  for (const ButtonSpec& b : kButtons)
    if (b.name == name) return &b.rect;
  for (const EntrySpec& e : kEntries)
    if (e.name == name) return &e.rect;
  for (const LabelSpec& l : kLabels)
    if (l.name == name) return &l.rect;
  return nullptr;
}

TEST(Layout, EveryControlStandsWhereTheDesignPutsIt) {
  for (const DesignRect& d : kDesign) {
    SCOPED_TRACE(d.name);
    const TwipRect* r = LaidOut(d.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->left, d.left);
    EXPECT_EQ(r->top, d.top);
    if (d.width) {
      EXPECT_EQ(r->width, d.width);
    }
    if (d.height) {
      EXPECT_EQ(r->height, d.height);
    }
  }
  // The two figure captions stand beside their boxes.
  EXPECT_EQ(LaidOut("Label1")->top, LaidOut("txtAllComment")->top);
  EXPECT_EQ(LaidOut("Label22")->top, LaidOut("txtLastCommentNo")->top);
  EXPECT_TRUE(Same(kWB1Rect, {120, 360, 11775, 6975}));
  EXPECT_TRUE(Same(kWB2Rect, {120, 7800, 11775, 2895}));
  EXPECT_TRUE(Same(kStripRect, {120, 7320, 14535, 495}));
  EXPECT_TRUE(Same(kProgressBarRect, {3840, 7560, 6255, 255}));
  EXPECT_TRUE(Same(kChkSaikinRect, {12000, 1800, 2415, 495}));
  EXPECT_TRUE(Same(kShape10Rect, {13320, 3840, 1335, 135}));
  EXPECT_EQ(kRoomButtonWidth, 1215);
  EXPECT_EQ(kRoomButtonHeight, 255);
}

// Boxes and labels of the strip stay inside it, off the panes.
TEST(Layout, TheStripsFiguresStayInTheStrip) {
  for (const char* name : {"textURL", "textMSGNo", "txtAllComment", "txtLastCommentNo", "Label1",
                           "Label22", "cmdCopyUrl", "commandInyou", "commandMSGNoClear",
                           "cmdShowSled"}) {
    const TwipRect* r = LaidOut(name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_GE(r->top, kStripRect.top) << name;
    EXPECT_LE(r->top + r->height, kStripRect.top + kStripRect.height) << name;
  }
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
