#include "main_window/form_main_layout.h"

#include <algorithm>

namespace nobaru::main_window {

namespace {
constexpr int kStripTop = 7320;
constexpr int kRightColumnLeft = 12000;
constexpr int kStripRightPartLeft = 10200;
}  // namespace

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
