#include <filesystem>
#include <fstream>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"

namespace nobaru::testing {
namespace {

constexpr std::size_t kTabeno = 4, kKunedo = 3, kPelo = 0;

class Rooms : public FormMainTest {
 protected:
  void SetUp() override {
    std::ofstream(Folder() + "nobaru.ini", std::ios::binary)
        << "n\r\np\r\nm\r\nh\r\n2001/12/24 21:05:33\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n";
    form->Form_Load();
  }
};

TEST_F(Rooms, ChoosingARoomChangesOnlyTheRoomDisplay) {
  indicators[kTabeno].fill = IndicatorOn;
  indicators[kPelo].fill = IndicatorOn;
  images[kTabeno].top = 999;
  const auto wb1 = WB1.history, wb2 = WB2.history;
  form->RoomButton_Click(kTabeno);

  EXPECT_EQ(form->para0, "tabeno");
  EXPECT_EQ(form->para2, "http://board.test/tabeno/");
  for (std::size_t i = 0; i < kRoomCount; ++i) {
    EXPECT_EQ(markers[i].fill, i == kTabeno ? MarkerLit : IndicatorOff) << i;
    EXPECT_EQ(images[i].left, i == kTabeno ? 12000 : 15000) << i;
  }
  EXPECT_EQ(images[kTabeno].top, 360);
  EXPECT_EQ(indicators[kTabeno].fill, IndicatorOff);
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOn) << "another room's light stays lit";
  EXPECT_EQ(WB1.history, wb1);
  EXPECT_EQ(WB2.history, wb2);
  EXPECT_EQ(form->surl, "");
  EXPECT_EQ(form->status, "");
  EXPECT_TRUE(fetch.requests.empty());
}

const std::string kSearchTabeno =
    "http://board.test/program/search_exec.php3?room_name=tabeno&room_name_tabeno=ON"
    "&all_text=&kwd=&method=AND&days=3&date2=1&by=2001&bm=12&bd=24&ay=2002&am=01&ad=11";

// A board page whose list starts 246 characters after the marker.
std::string BoardPage(const std::string& list) {
  std::string head = "<html><head><title>タベノ物語</title></head><body>リマ熱";
  const std::size_t marker_at = CharCount(head) - 3;  // 0-based
  while (CharCount(head) < marker_at + 246) head += "＊";
  return head + list;
}

const std::string kList =
    "<a href=\"../tabeno/000123_4.html\" target=\"_blank\">春の話</a><small>12/24</small><br>";
const std::string kRewritten =
    "<html><a href=\"http://board.test/tabeno/000123_4.html\" >春の話</a>12/24</small><br>";

TEST_F(Rooms, ListSinceLastAccess) {
  form->RoomButton_Click(kTabeno);
  indicators[kTabeno].fill = IndicatorOn;
  fetch.pages[kSearchTabeno] = BoardPage(kList);
  std::vector<std::string> progress;
  textURL.Change = [&] { progress.push_back(textURL.text); };

  form->cmdList_Click();

  EXPECT_EQ(fetch.requests, std::vector<std::string>{kSearchTabeno});
  EXPECT_EQ(form->surl, kSearchTabeno);
  EXPECT_EQ(LastAccessText(form->last_access), "2001/12/24 21:05:33");
  EXPECT_EQ(Cp932ToUtf8(ReadFileBytes(Folder() + "wb1.htm")), kRewritten + "\r\n");
  EXPECT_EQ(progress, (std::vector<std::string>{"", "しばらくお待ち下さい", "ヘッダ修正",
                                                "HTML修正", "フォント修正", "ターゲット修正"}));
  ASSERT_GE(WB1.history.size(), 2u);
  EXPECT_EQ(WB1.history[WB1.history.size() - 2], "http://sites.test/home/wait_kune.htm");
  EXPECT_EQ(WB1.LocationURL(), Folder() + "wb1.htm");
  EXPECT_EQ(WB2.LocationURL(), "http://sites.test/home/wb2_default.htm");
  EXPECT_EQ(form->status, "list");
  EXPECT_EQ(indicators[kTabeno].fill, IndicatorOff);
  EXPECT_EQ(textMSGNo.text, "");
  EXPECT_EQ(txtAllComment.text, " ");
  EXPECT_EQ(txtLastCommentNo.text, " ");

  // Once the pane has the list on screen, the status line says what to do with it, and
  // the list, an answer of one entry per comment, is shown one line per thread.
  const std::string list = "file://" + Folder() + "wb1.htm";
  WB1.Navigate(list);
  form->WB1_NavigateComplete2(list);
  EXPECT_EQ(progress.back(), "表示したいスレッドをクリックしてください。");
  ASSERT_FALSE(WB1.calls.empty());
  EXPECT_EQ(WB1.calls.back().page, list);
  EXPECT_EQ(WB1.calls.back().function, "List.ThreadLines");
  EXPECT_EQ(WB1.calls.back().argument,
            R"({"data":{"byThread":true,"entries":1,"threads":[{"href":"http://board.test/tabeno/)"
            R"(000123_4.html","title":"春の話","entries":1,"count":4,"newest":"","mark":"新",)"
            R"("state":"new"}]}})");
  // The switch to the board's own lines holds for the lists that follow.
  form->ChooseListView(false);
  form->WB1_NavigateComplete2(list);
  EXPECT_NE(WB1.calls.back().argument.find(R"("byThread":false)"), std::string::npos);
  // Said once: coming back to the list later says nothing new.
  textURL.SetText("");
  form->WB1_NavigateComplete2(list);
  EXPECT_EQ(textURL.text, "");
}

TEST_F(Rooms, ListOfTheRoomPageWhenUnticked) {
  chkSaikin.value = 0;
  fetch.pages["http://board.test/kunedo/"] = BoardPage("<a href=\"../kunedo/000001_2.html\">x</a>");
  form->cmdList_Click();
  EXPECT_EQ(fetch.requests, std::vector<std::string>{"http://board.test/kunedo/"});
  EXPECT_EQ(Cp932ToUtf8(ReadFileBytes(Folder() + "wb1.htm")),
            "<html><a href=\"http://board.test/kunedo/000001_2.html\">x</a>\r\n");
  EXPECT_EQ(indicators[kKunedo].fill, IndicatorOff);
  // The room's own page has a line per thread already: it shows as the board made it.
  WB1.Navigate("file://" + Folder() + "wb1.htm");
  form->WB1_NavigateComplete2("file://" + Folder() + "wb1.htm");
  EXPECT_EQ(textURL.text, "表示したいスレッドをクリックしてください。");
  for (const auto& call : WB1.calls) EXPECT_NE(call.function, "List.ThreadLines");
}

// A list that could not be renewed stays as it was, and the status line says why and
// that the list in view is the previous one.
TEST_F(Rooms, AFailedListKeepsThePreviousOneAndSaysWhy) {
  using platform::FetchTrouble;
  const struct {
    FetchTrouble trouble;
    const char* text;
  } cases[] = {
      {FetchTrouble::NoAnswer, "掲示板に接続できません（前回のリストを表示しています）"},
      {FetchTrouble::TimedOut, "掲示板から応答がありません（前回のリストを表示しています）"},
      {FetchTrouble::HttpStatus, "掲示板がエラー 503 を返しました（前回のリストを表示しています）"},
      {FetchTrouble::Cancelled, "リストの読込を中止しました（前回のリストを表示しています）"},
      {FetchTrouble::TooLarge,
       "リストのページが大きすぎます（16MB超）（前回のリストを表示しています）"},
      {FetchTrouble::Other, "リストを取得できませんでした（前回のリストを表示しています）"},
  };
  chkSaikin.value = 0;
  fetch.pages["http://board.test/kunedo/"] = BoardPage("<p>前回の一覧</p>");
  form->cmdList_Click();
  const std::string before = ReadFileBytes(Folder() + "wb1.htm");
  fetch.pages.clear();  // the board fails from now on
  fetch.status = 503;
  for (const auto& c : cases) {
    fetch.trouble = c.trouble;
    form->cmdList_Click();
    EXPECT_EQ(textURL.text, c.text);
    EXPECT_EQ(ReadFileBytes(Folder() + "wb1.htm"), before);
    EXPECT_EQ(WB1.LocationURL(), Folder() + "wb1.htm");
  }
}

TEST_F(Rooms, AFailedFirstListSaysThereIsNoPreviousOne) {
  chkSaikin.value = 0;
  form->cmdList_Click();
  EXPECT_EQ(textURL.text, "掲示板に接続できません（前回のリストはありません）");
}

// A folder that takes no files (a read-only one kept after the start-up's warning): the
// list shows all the same, from memory at the file's address, and that is said once.
TEST_F(Rooms, AListThatCannotBeSavedIsShownFromMemoryAndSaidOnce) {
  chkSaikin.value = 0;
  fetch.pages["http://board.test/kunedo/"] =
      BoardPage("<p>一覧</p><a href=\"../kunedo/012345_3.html\">春</a>");
  std::filesystem::create_directory(Folder() + "wb1.htm");  // no file can be written there
  form->cmdList_Click();
  EXPECT_EQ(textURL.text,
            "リストをフォルダーに保存できませんでした（保存せずに表示しています。以後は言いません）");
  EXPECT_EQ(WB1.LocationURL(), Folder() + "wb1.htm");
  EXPECT_NE(WB1.shown_html.find("一覧"), std::string::npos);
  EXPECT_NE(WB1.shown_html.find("http://board.test/kunedo/012345_3.html"), std::string::npos);
  // Its links get their marks like a list read from the file.
  WB1.Navigate("file://" + Folder() + "wb1.htm");
  form->WB1_NavigateComplete2("file://" + Folder() + "wb1.htm");
  ASSERT_FALSE(WB1.CallsOf("List.MarkLinks").empty());
  EXPECT_NE(WB1.CallsOf("List.MarkLinks").back().argument.find("012345_3.html"), std::string::npos);

  fetch.pages["http://board.test/kunedo/"] = BoardPage("<p>次の一覧</p>");
  form->cmdList_Click();
  WB1.Navigate("file://" + Folder() + "wb1.htm");
  form->WB1_NavigateComplete2("file://" + Folder() + "wb1.htm");
  EXPECT_EQ(textURL.text, "表示したいスレッドをクリックしてください。");
  EXPECT_NE(WB1.shown_html.find("次の一覧"), std::string::npos);

  // The board fails now: the list in memory is the previous one, and says so.
  fetch.pages.clear();
  form->cmdList_Click();
  EXPECT_EQ(textURL.text, "掲示板に接続できません（前回のリストを表示しています）");
  EXPECT_NE(WB1.shown_html.find("次の一覧"), std::string::npos);
}

TEST_F(Rooms, ListWithoutACurrentRoomDoesNotHang) {
  form->para0 = form->para2 = "";
  chkSaikin.value = 0;
  form->cmdList_Click();
  EXPECT_EQ(form->surl, "");
  EXPECT_EQ(WB1.LocationURL(), Folder() + "wb1.htm");
}

TEST_F(Rooms, SearchOpensTheSearchHelp) {
  form->commandSearch_Click();
  EXPECT_EQ(WB1.LocationURL(), "http://sites.test/searchhelp/search.htm");
  EXPECT_EQ(WB2.LocationURL(), "http://sites.test/searchhelp/white.htm");
  EXPECT_EQ(form->surl, "");
}

}  // namespace
}  // namespace nobaru::testing
