/*
 * Checks how SearchRequest builds the board's search address from a base, a room fragment and two
 * date strings, and how SearchFragmentFor turns a room key into that fragment. Year, month and day
 * are cut from each date by character position, so each case states the pieces it should yield and
 * Expected assembles the full address from them.
 */
#include "monitor/search_request.h"

#include <gtest/gtest.h>

#include <string>

namespace nobaru::monitor {
namespace {

constexpr std::string_view kBase = "http://127.0.0.1:8931/";
constexpr std::string_view kTabeno = "room_name=tabeno&room_name_tabeno=ON";

// Joins the pieces in the order the address carries them: the fragment, the fixed query part, then
// by, bm and bd from the begin date and ay, am and ad from the end date.
std::string Expected(std::string_view fragment, std::string_view by, std::string_view bm,
                     std::string_view bd, std::string_view ay, std::string_view am,
                     std::string_view ad) {
  return std::string(kBase) + "program/search_exec.php3?" + std::string(fragment) +
         "&all_text=&kwd=&method=AND&days=3&date2=1&by=" + std::string(by) +
         "&bm=" + std::string(bm) + "&bd=" + std::string(bd) + "&ay=" + std::string(ay) +
         "&am=" + std::string(am) + "&ad=" + std::string(ad);
}

struct RequestCase {
  const char* name;
  std::string_view fragment, begin, end;
  std::string expected;
};

TEST(SearchRequest, PiecesTakenByCharacterPosition) {
  // Pieces sit at characters 0 to 3, 5 to 6 and 8 to 9. So "2001/1/5" gives year 2001, month "1/"
  // and an empty day, because the text ends after eight characters. An empty date gives three
  // empty pieces, and a wide-character date is counted by characters, not bytes.
  const RequestCase cases[] = {
      {"full date and time", kTabeno, "2001/12/24 21:05:33", "2002/01/11 09:00:00",
       Expected(kTabeno, "2001", "12", "24", "2002", "01", "11")},
      {"date alone", kTabeno, "2001/12/24", "2002/01/11 09:00:00",
       Expected(kTabeno, "2001", "12", "24", "2002", "01", "11")},
      {"not zero-padded", kTabeno, "2001/1/5", "2002/01/11 09:00:00",
       Expected(kTabeno, "2001", "1/", "", "2002", "01", "11")},
      {"empty last access", kTabeno, "", "2002/01/11 09:00:00",
       Expected(kTabeno, "", "", "", "2002", "01", "11")},
      {"no room", "", "2001/12/24", "2002/01/11",
       Expected("", "2001", "12", "24", "2002", "01", "11")},
      {"wide characters count as one", kTabeno, "２００１年１２月２４日", "2002/01/11",
       Expected(kTabeno, "２００１", "１２", "２４", "2002", "01", "11")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SearchRequest(kBase, c.fragment, c.begin, c.end), c.expected);
  }
}

// A key that is not a room yields an empty fragment, so the question mark is followed at once by
// the ampersand that opens the fixed part.
TEST(SearchRequest, NoRoomGoesStraightFromQuestionMarkToFixedPart) {
  const std::string url =
      SearchRequest(kBase, SearchFragmentFor(""), "2001/12/24", "2002/01/11 10:00:00");
  EXPECT_NE(url.find("search_exec.php3?&all_text=&kwd="), std::string::npos) << url;
}

// Building twice from equal inputs must give equal text, spelled out here in full for the room
// kunedo.
TEST(SearchRequest, SameInputsGiveSameText) {
  const auto once = SearchRequest(kBase, SearchFragmentFor("kunedo"), "2001/12/24", "2002/01/11");
  const auto twice = SearchRequest(kBase, SearchFragmentFor("kunedo"), "2001/12/24", "2002/01/11");
  EXPECT_EQ(once, twice);
  EXPECT_EQ(once, std::string(kBase) +
                      "program/search_exec.php3?room_name=kunedo&room_name_kunedo=ON"
                      "&all_text=&kwd=&method=AND&days=3&date2=1&by=2001&bm=12&bd=24"
                      "&ay=2002&am=01&ad=11");
}

// Only exact lowercase room keys have a fragment. A different case, a trailing space, a prefix or
// a trailing slash all yield empty text.
TEST(SearchFragmentFor, ExactCaseSensitiveKey) {
  EXPECT_EQ(SearchFragmentFor("tabeno"), kTabeno);
  EXPECT_EQ(SearchFragmentFor("pelo"), "room_name=pelo&room_name_pelo=ON");
  EXPECT_EQ(SearchFragmentFor("rimaso"), "room_name=rimaso&room_name_rimaso=ON");
  for (std::string_view not_a_room : {"", "Tabeno", "tabeno ", "tab", "kunedo/"})
    EXPECT_EQ(SearchFragmentFor(not_a_room), "") << not_a_room;
}

}  // namespace
}  // namespace nobaru::monitor
