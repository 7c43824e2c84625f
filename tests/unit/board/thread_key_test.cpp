#include "board/thread_key.h"

#include <gtest/gtest.h>

namespace nobaru::board {
namespace {

constexpr const char* kBase = "http://board.test/";

TEST(ThreadKey, IsMadeOnlyForARoomAndSixDigits) {
  struct Case {
    const char* room;
    const char* number;
    bool made;
  };
  for (const Case& c : {Case{"pelo", "012345", true}, Case{"rimaso", "000001", true},
                        Case{"Pelo", "012345", false}, Case{"", "012345", false},
                        Case{"pelo", "12345", false}, Case{"pelo", "0123456", false},
                        Case{"pelo", "new_sl", false}, Case{"pelo", "01234５", false}}) {
    SCOPED_TRACE(std::string(c.room) + "/" + c.number);
    EXPECT_EQ(ThreadKey::Make(c.room, c.number).has_value(), c.made);
  }
}

TEST(ThreadKey, ComesFromTheAddressOfAnyPageOfTheThreadOnTheBoard) {
  struct Case {
    std::string address;
    std::optional<ThreadKey> key;
  };
  const ThreadKey kunedo{"kunedo", "012010"};
  for (const Case& c : {
           Case{"http://board.test/kunedo/012010_7.html", kunedo},
           Case{"http://board.test/kunedo/012010.html", kunedo},
           Case{"http://board.test/kunedo/012010_slink_000007.html", kunedo},
           Case{"http://board.test/kunedo/012010_1000.html#c5", kunedo},
           Case{"http://board.test/", std::nullopt},
           Case{"http://board.test/kunedo/", std::nullopt},
           Case{"http://board.test/program/new_sl.php3?room_name=kunedo", std::nullopt},
           Case{"http://board.test/attic/012010_7.html", std::nullopt},
           Case{"http://elsewhere.test/kunedo/012010_7.html", std::nullopt},
           Case{"file:///home/u/.local/share/nobaru/wb1.htm", std::nullopt},
       }) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(ThreadKey::FromAddress(c.address, kBase), c.key);
  }
  EXPECT_EQ(ThreadKey::FromListLink("../pelo/012345_12.html", kBase),
            (ThreadKey{"pelo", "012345"}));
  EXPECT_EQ(ThreadKey::FromListLink("http://board.test/pelo/012345_12.html", kBase),
            (ThreadKey{"pelo", "012345"}));
  EXPECT_EQ((ThreadKey{"pelo", "012345"}.PageUrl(kBase, 12)),
            "http://board.test/pelo/012345_12.html");
}

}  // namespace
}  // namespace nobaru::board
