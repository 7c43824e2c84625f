#include "main_window/live_cam.h"

#include "core/cp932.h"

namespace nobaru::main_window {

namespace {
constexpr std::size_t kFragmentOffset = 11;  // characters from the fragment's start to the name
}  // namespace

bool LiveCamOnAir(std::string_view page) {
  const std::size_t name_at = page.find(kLiveCamName);  // a byte offset; UTF-8 finds exactly
  if (name_at == std::string_view::npos) return false;
  // Counted in characters: the name's 0-based position must leave room for the eleven before it.
  const std::size_t name_chars = CharCount(page.substr(0, name_at));
  if (name_chars < kFragmentOffset) return false;
  return CharSubstr(page, name_chars - kFragmentOffset, kOnAirFragment.size()) == kOnAirFragment;
}

}  // namespace nobaru::main_window
