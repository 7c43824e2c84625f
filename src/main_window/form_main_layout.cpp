#include "main_window/form_main_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace nobaru::main_window {

namespace {
constexpr int kStripTop = 7320;
constexpr int kRightColumnLeft = 12000;
constexpr int kStripRightPartLeft = 10200;

// The rows beside the upper pane (from its top to the strip) and beside the lower one
// (from the strip's foot to the window's).
constexpr int kUpperBandTop = kWB1Rect.top, kUpperBandEnd = kStripTop;
constexpr int kLowerBandTop = kStripTop + kStripRect.height, kLowerBandEnd = kDesignHeightTwips;

// One band of the right-hand column: the stretches its controls cover, in order, joined.
struct Band {
  int top, end;
  std::vector<std::pair<int, int>> covered;
  int Free() const {
    int free = end - top;
    for (const auto& [from, to] : covered) free -= to - from;
    return free;
  }
  // Where `y` of the design lands when the band gives up `give` of its free room: the
  // covered stretches keep their height, the free ones shrink alike.
  int Map(int y, int give) const {
    const int free = Free();
    if (give <= 0 || free <= 0) return y;
    int covered_before = 0, free_before = 0, at = top;
    for (const auto& [from, to] : covered) {
      if (y <= from) break;
      free_before += from - at;
      covered_before += std::min(y, to) - from;
      at = to;
    }
    if (y > at) free_before += y - at;
    const double kept = static_cast<double>(free - give) / free;
    return top + covered_before + static_cast<int>(std::lround(free_before * kept));
  }
};

Band RightColumnBand(int top, int end) {
  std::vector<TwipRect> rects{kChkSaikinRect, kShape10Rect, kImageRect};
  for (const ButtonSpec& b : kButtons) rects.push_back(b.rect);
  for (const EntrySpec& e : kEntries) rects.push_back(e.rect);
  for (const LabelSpec& l : kLabels) rects.push_back(l.rect);
  Band band{top, end, {}};
  std::vector<std::pair<int, int>> spans;
  for (const TwipRect& r : rects)
    if (r.left >= kRightColumnLeft && r.top >= top && r.top < end)
      spans.emplace_back(r.top, std::min(r.top + r.height, end));
  std::sort(spans.begin(), spans.end());
  for (const auto& span : spans) {
    if (!band.covered.empty() && span.first <= band.covered.back().second)
      band.covered.back().second = std::max(band.covered.back().second, span.second);
    else
      band.covered.push_back(span);
  }
  return band;
}

const Band& UpperBand() {
  static const Band band = RightColumnBand(kUpperBandTop, kUpperBandEnd);
  return band;
}
const Band& LowerBand() {
  static const Band band = RightColumnBand(kLowerBandTop, kLowerBandEnd);
  return band;
}

// What each band can give up at most: its free room, as far as its pane can shrink.
int UpperCapacity() { return std::min(UpperBand().Free(), kWB1Rect.height - kMinUpperPaneTwips); }
int LowerCapacity() { return std::min(LowerBand().Free(), kWB2Rect.height - kMinLowerPaneTwips); }
}  // namespace

LayoutFit FitLayout(int width_twips, int height_twips) {
  LayoutFit fit;
  fit.extra_width = std::max(width_twips - kDesignWidthTwips, 0);
  fit.extra_height = std::max(height_twips - kDesignHeightTwips, 0);
  fit.width = kDesignWidthTwips + fit.extra_width;
  fit.height = kDesignHeightTwips + fit.extra_height;
  const int upper = UpperCapacity(), lower = LowerCapacity();
  const int short_by = std::min(std::max(kDesignHeightTwips - height_twips, 0), upper + lower);
  if (short_by > 0) {
    // Each band gives in proportion to what it can give.
    fit.upper_short = static_cast<int>(
        std::lround(static_cast<double>(short_by) * upper / (upper + lower)));
    fit.lower_short = short_by - fit.upper_short;
    fit.height = kDesignHeightTwips - short_by;
  }
  return fit;
}

TwipRect FittedRect(const TwipRect& design, Stretch stretch, const LayoutFit& fit) {
  TwipRect r = GrownRect(design, stretch, fit.extra_width, fit.extra_height);
  if (fit.upper_short == 0 && fit.lower_short == 0) return r;
  switch (stretch) {
    case Stretch::UpperPane:
      r.height -= fit.upper_short;
      return r;
    case Stretch::LowerPane:
      r.top -= fit.upper_short;
      r.height -= fit.lower_short;
      return r;
    case Stretch::Width:
    case Stretch::Keep:
      break;
  }
  if (design.top < kUpperBandTop) return r;
  if (design.top < kUpperBandEnd) {
    r.top = UpperBand().Map(design.top, fit.upper_short);
  } else if (design.top < kLowerBandTop) {
    r.top -= fit.upper_short;
  } else {
    r.top = LowerBand().Map(design.top, fit.lower_short) - fit.upper_short;
  }
  return r;
}

TwipSize SmallestLayout() {
  return {kDesignWidthTwips, kDesignHeightTwips - UpperCapacity() - LowerCapacity()};
}

TwipSize OpeningSize(int work_width_twips, int work_height_twips) {
  return {std::min(work_width_twips, kDesignWidthTwips),
          std::min(work_height_twips, kDesignHeightTwips)};
}

TwipRect GrownRect(const TwipRect& design, Stretch stretch, int extra_width, int extra_height) {
  const int dx = std::max(extra_width, 0);
  const int dy = std::max(extra_height, 0);
  // The panes share the height as their design heights do.
  const int upper = static_cast<int>(static_cast<long long>(dy) * kWB1Rect.height /
                                     (kWB1Rect.height + kWB2Rect.height));
  TwipRect r = design;
  switch (stretch) {
    case Stretch::UpperPane:
      r.width += dx;
      r.height += upper;
      return r;
    case Stretch::LowerPane:
      r.top += upper;
      r.width += dx;
      r.height += dy - upper;
      return r;
    case Stretch::Width:
      r.width += dx;
      break;
    case Stretch::Keep: {
      const bool in_strip = design.top >= kStripTop && design.top < kStripTop + kStripRect.height;
      if (design.left >= kRightColumnLeft || (in_strip && design.left >= kStripRightPartLeft))
        r.left += dx;
      break;
    }
  }
  if (design.top >= kStripTop) r.top += upper;
  return r;
}

}  // namespace nobaru::main_window
