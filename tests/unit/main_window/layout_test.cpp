/*
 * Checks the main window's layout tables against the design's twip figures, and checks how
 * GrownRect, OpeningSize, FitLayout and FittedRect move and size controls as the window grows or
 * shrinks. LaidOut finds a control's rectangle by name across kButtons, kEntries and kLabels.
 * Controls gathers every rectangle with the stretch rule used for it, and Same and Overlap compare
 * rectangles. The Fit tests work in twips, with kPx turning logical pixels into twips at 15 each.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "main_window/form_main_layout.h"

namespace nobaru::main_window {
namespace {

// Field-by-field equality, since the tests compare whole rectangles.
bool Same(const TwipRect& a, const TwipRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// The design's figures, as the window's design gives them; 0 where it gives none.
struct DesignRect {
  std::string_view name;
  int left, top, width, height;
};
// A zero width or height makes the test skip that figure; left and top are checked for every
// entry.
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

// Buttons are searched first, then entries, then labels, and the first match is returned, so a
// name in two tables resolves to the button. Returns nullptr when no table has the name.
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
    // ASSERT returns from the whole test body, so one missing name stops the checks of every later
    // entry.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->left, d.left);
    EXPECT_EQ(r->top, d.top);
    // Skipped where the design gives no figure.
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
  // WB1 ends at 360+6975=7335 and the strip at 7320+495=7815, so each pane overlaps the strip by
  // 15 twips. The later tests keep exactly these offsets.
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
  // Each listed control must lie within the strip's span from 7320 to 7815. For example textURL
  // runs 7360+270=7630.
  for (const char* name : {"textURL", "textMSGNo", "txtAllComment", "txtLastCommentNo", "Label1",
                           "Label22", "cmdCopyUrl", "commandInyou", "commandMSGNoClear",
                           "cmdShowSled"}) {
    const TwipRect* r = LaidOut(name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_GE(r->top, kStripRect.top) << name;
    EXPECT_LE(r->top + r->height, kStripRect.top + kStripRect.height) << name;
  }
}

// With zero growth GrownRect must give back the rectangle unchanged for every stretch rule used.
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

// A larger window is checked in both directions at once, so width and height growth must not
// interfere.
TEST(Layout, ALargerWindowGivesTheRoomToThePanes) {
  const int dx = 3000, dy = 2000;
  const TwipRect wb1 = GrownRect(kWB1Rect, Stretch::UpperPane, dx, dy);
  const TwipRect wb2 = GrownRect(kWB2Rect, Stretch::LowerPane, dx, dy);
  const TwipRect strip = GrownRect(kStripRect, Stretch::Width, dx, dy);
  EXPECT_EQ(wb1.width, kWB1Rect.width + dx);
  EXPECT_EQ(wb2.width, kWB2Rect.width + dx);
  // The two panes together take all of dy, and the upper pane takes the larger share.
  EXPECT_EQ(wb1.height - kWB1Rect.height + wb2.height - kWB2Rect.height, dy);
  EXPECT_GT(wb1.height - kWB1Rect.height, wb2.height - kWB2Rect.height);
  // The strip stays between the panes, touching both as in the design.
  EXPECT_EQ(strip.top - kStripRect.top, wb1.top + wb1.height - (kWB1Rect.top + kWB1Rect.height));
  // The lower pane moves down by exactly as much as the strip, keeping their 15-twip overlap.
  EXPECT_EQ(wb2.top - kWB2Rect.top, strip.top - kStripRect.top);
  EXPECT_EQ(strip.width, kStripRect.width + dx);

  struct Case {
    TwipRect design;
    int moved_right, moved_down;
    const char* what;
  };
  // How far the strip moved; controls on or below the strip are expected to move by this much.
  const int down = strip.top - kStripRect.top;
  // Controls in the right-hand part are expected to shift by dx, and controls on or below the
  // strip to shift by down.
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
    // Keep never changes a control's width, however it moves.
    EXPECT_EQ(r.width, c.design.width) << c.what;
  }
}

// Every control of the layout with how it stretches, as the window places them.
std::vector<std::pair<TwipRect, Stretch>> Controls() {
  // Among the entries only textURL stretches with the window. Every other entry, button and label
  // keeps its size.
  std::vector<std::pair<TwipRect, Stretch>> all{{kWB1Rect, Stretch::UpperPane},
                                                 {kWB2Rect, Stretch::LowerPane},
                                                 {kStripRect, Stretch::Width},
                                                 {kChkSaikinRect, Stretch::Keep},
                                                 {kProgressBarRect, Stretch::Width},
                                                 {kShape10Rect, Stretch::Keep}};
  for (const ButtonSpec& b : kButtons) all.push_back({b.rect, Stretch::Keep});
  for (const EntrySpec& e : kEntries)
    all.push_back({e.rect, e.name == "textURL" ? Stretch::Width : Stretch::Keep});
  for (const LabelSpec& l : kLabels) all.push_back({l.rect, Stretch::Keep});
  return all;
}

// Strict comparisons, so two rectangles that only share an edge do not count as overlapping.
bool Overlap(const TwipRect& a, const TwipRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

constexpr int kPx = 15;  // twips to a logical pixel

// The expected sizes take the work area but stop at 983×712 pixels. For example 1024×560 opens as
// 983×560, and a 640-wide area opens at 640.
TEST(Fit, TheWindowOpensAsWideAndAsHighAsTheWorkAreaLetsIt) {
  struct Case {
    int work_width_px, work_height_px, width_px, height_px;
  } cases[] = {
      {1024, 600 - 40, 983, 560},   // a netbook: all its height, the design's width
      {1366, 768 - 40, 983, 712},   // the design fits
      {1920, 1080 - 40, 983, 712},  //
      {640, 512 - 40, 640, 472},    // 1280×1024 at scale 2: narrower than the design
  };
  for (const Case& c : cases) {
    // Work areas go in as twips, and results are compared back in twips through kPx.
    const TwipSize size = OpeningSize(c.work_width_px * kPx, c.work_height_px * kPx);
    EXPECT_EQ(size.width, c.width_px * kPx) << c.work_width_px << "x" << c.work_height_px;
    EXPECT_EQ(size.height, c.height_px * kPx) << c.work_width_px << "x" << c.work_height_px;
  }
}

TEST(Fit, AShorterWindowKeepsEveryControlWholeAndGivesUpFreeRoomAndPaneHeight) {
  const std::vector<std::pair<TwipRect, Stretch>> controls = Controls();
  // At the design size nothing moves; 1024×600 leaves 560 pixels of height.
  const LayoutFit design = FitLayout(kDesignWidthTwips, kDesignHeightTwips);
  for (const auto& [rect, stretch] : controls)
    EXPECT_TRUE(Same(FittedRect(rect, stretch, design), rect));
  const LayoutFit fit = FitLayout(kDesignWidthTwips, 560 * kPx);
  EXPECT_EQ(fit.height, 560 * kPx) << "no scrolling at 1024×600";
  // All of the height given up is split between the upper and lower shortfalls.
  EXPECT_EQ(fit.upper_short + fit.lower_short, kDesignHeightTwips - 560 * kPx);

  const TwipRect wb1 = FittedRect(kWB1Rect, Stretch::UpperPane, fit);
  const TwipRect wb2 = FittedRect(kWB2Rect, Stretch::LowerPane, fit);
  const TwipRect strip = FittedRect(kStripRect, Stretch::Width, fit);
  EXPECT_GE(wb1.height, kMinUpperPaneTwips);
  EXPECT_GE(wb2.height, kMinLowerPaneTwips);
  // The strip still sits between the panes, touching both as in the design.
  EXPECT_EQ(wb1.top + wb1.height - strip.top, kWB1Rect.top + kWB1Rect.height - kStripRect.top);
  EXPECT_EQ(wb2.top - strip.top, kWB2Rect.top - kStripRect.top);
  // The lower pane keeps its design distance from the window's bottom edge, moved up with the
  // fitted height.
  EXPECT_EQ(wb2.top + wb2.height, fit.height + (kWB2Rect.top + kWB2Rect.height - kDesignHeightTwips));

  // Each control keeps its size, stays inside, and meets no control it did not meet before.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const auto& [a, stretch_a] = controls[i];
    const TwipRect fa = FittedRect(a, stretch_a, fit);
    if (stretch_a == Stretch::Keep) {
      EXPECT_EQ(fa.width, a.width);
      EXPECT_EQ(fa.height, a.height);
    }
    // One pixel (15 twips) past the bottom is tolerated.
    EXPECT_LE(fa.top + fa.height, fit.height + 15) << a.left << "," << a.top;
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const auto& [b, stretch_b] = controls[j];
      // Pairs that already overlap in the design, such as a pane and the strip, are left out.
      if (Overlap(a, b)) continue;
      EXPECT_FALSE(Overlap(fa, FittedRect(b, stretch_b, fit)))
          << a.left << "," << a.top << " and " << b.left << "," << b.top;
    }
  }
}

TEST(Fit, BelowTheSmallestLayoutTheWindowScrollsRatherThanShrinkingText) {
  const TwipSize smallest = SmallestLayout();
  EXPECT_LT(smallest.height, 560 * kPx);
  // Below the smallest layout the fitted size is held at the design width and the smallest height,
  // so the window scrolls instead.
  const LayoutFit tiny = FitLayout(300 * kPx, 200 * kPx);
  EXPECT_EQ(tiny.width, kDesignWidthTwips);
  EXPECT_EQ(tiny.height, smallest.height);
  // Wider and taller than the design: the room goes to the panes as before.
  const LayoutFit roomy = FitLayout(kDesignWidthTwips + 3000, kDesignHeightTwips + 2000);
  EXPECT_EQ(roomy.width, kDesignWidthTwips + 3000);
  EXPECT_EQ(roomy.height, kDesignHeightTwips + 2000);
  EXPECT_TRUE(Same(FittedRect(kWB1Rect, Stretch::UpperPane, roomy),
                   GrownRect(kWB1Rect, Stretch::UpperPane, 3000, 2000)));
  // Wider and shorter at once: the right-hand column follows the edge and gives up room.
  const LayoutFit wide_short = FitLayout(kDesignWidthTwips + 600, 560 * kPx);
  // The lower right button moves right by the 600 of extra width and moves up because height was
  // given up.
  const TwipRect end = FittedRect({13320, 9480, 1335, 375}, Stretch::Keep, wide_short);
  EXPECT_EQ(end.left, 13320 + 600);
  EXPECT_LT(end.top, 9480);
}

}  // namespace
}  // namespace nobaru::main_window
