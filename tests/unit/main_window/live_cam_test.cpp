/*
 * Tests LiveCamOnAir, which reports a page as on air when the six characters that begin eleven
 * characters before the first occurrence of the camera's name are exactly "_blank". Positions are
 * counted in characters, not bytes.
 */
#include "main_window/live_cam.h"

#include <gtest/gtest.h>

#include <string>

namespace nobaru::main_window {
namespace {

// The directory's entry for a live camera: the link target ends eleven characters before
// the name.
const std::string kLive = "<a href=\"cam.htm\" target=\"_blank\"><b>ぴよけらライブカム</b></a>";

// Positions are 1-based: with _blank at 1 the name starts at 12. The capitals case shows the match
// is case-sensitive, and the 40000-character case shows the search is not limited to 32767
// characters.
TEST(LiveCam, SixCharactersElevenBeforeTheName) {
  struct Case {
    const char* name;
    std::string page;
    bool on_air;
  } cases[] = {
      {"_blank eleven before the name", "<ul><li>" + kLive + "</li></ul>", true},
      {"the name at position 12: the fragment starts the page", "_blank\"><b>ぴよけらライブカム",
       true},
      {"other text there", "<a href=\"cam.htm\" target=\"_other\"><b>ぴよけらライブカム", false},
      {"capitals", "<a href=\"cam.htm\" target=\"_BLANK\"><b>ぴよけらライブカム", false},
      {"_blank one character off", "target=\"_blank\"> <b>ぴよけらライブカム", false},
      {"the name at position 5", "abcdぴよけらライブカム _blank", false},
      {"the name at position 11", "_blank\"><bぴよけらライブ", false},
      {"no name", "<a target=\"_blank\"><b>ぬぺろスタジオカメラ</b></a>", false},
      {"empty page", "", false},
      {"only the first name counts", "<li class=\"off\"><b>ぴよけらライブカム</b></li>" + kLive,
       false},
      {"characters before it, not bytes", "あいうえお漢字" + kLive, true},
      {"the name past 32767 characters", std::string(40000, 'x') + kLive, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LiveCamOnAir(c.page), c.on_air);
  }
}

}  // namespace
}  // namespace nobaru::main_window
