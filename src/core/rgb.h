#pragma once

namespace nobaru {

// A colour as red, green and blue from 0 to 255.
struct Rgb {
  int red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb IndicatorOff{0, 0, 192};
inline constexpr Rgb IndicatorOn{255, 0, 0};
inline constexpr Rgb MarkerLit{128, 255, 255};

}  // namespace nobaru
