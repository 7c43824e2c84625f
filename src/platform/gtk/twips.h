#pragma once

namespace nobaru::platform::gtk {

// Window layouts are given in twips; GTK scales logical pixels on HiDPI screens.
inline constexpr int kTwipsPerPixel = 15;

inline constexpr double TwipsToPixels(int twips) {
  return static_cast<double>(twips) / kTwipsPerPixel;
}

// Whole pixels, for sizes.
inline constexpr int Px(int twips) { return static_cast<int>(TwipsToPixels(twips) + 0.5); }

}  // namespace nobaru::platform::gtk
