#pragma once

#include <string_view>

namespace nobaru::main_window {

// The name looked for in the live-camera directory, and what stands before a live entry.
inline constexpr std::string_view kLiveCamName = "ぴよけらライブ";
inline constexpr std::string_view kOnAirFragment = "_blank";

// Label5's two captions.
inline constexpr std::string_view kLiveCamOffCaption = "ぴよけらライブカム";
inline constexpr std::string_view kLiveCamOnCaption = "ぴよけらライブカム動作中";

// Whether the directory page says the camera is on the air: the six characters that start
// eleven characters before the first name read "_blank" exactly. A page without the name,
// or with it among its first eleven characters, says it is not. Positions are not limited
// to 16 bits.
bool LiveCamOnAir(std::string_view page);

}  // namespace nobaru::main_window
