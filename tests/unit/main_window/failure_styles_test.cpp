// Which handler stops at the first failure and which goes on past it, and what each keeps.
#include <fstream>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"

namespace nobaru::testing {
namespace {

// Adds to the shared form fixture only a way to write nobaru.ini directly into the program folder.
class FailureStyles : public FormMainTest {
 protected:
  void PutIni(const std::string& bytes) {
    // Binary mode keeps the given bytes as they are, so the CP932 text and its CRLF line ends
    // reach Form_Activate unchanged.
    std::ofstream(Folder() + "nobaru.ini", std::ios::binary) << bytes;
  }
};

TEST_F(FailureStyles, RefreshGoesOnWhenThePaneAboveCannot) {
  // WB1 refuses the refresh, yet WB2 is still refreshed once and the comment count box is reset to
  // a single space.
  WB1.fail_refresh = true;
  txtAllComment.text = "12";
  form->commandUpdate_Click();
  EXPECT_EQ(WB2.refreshes, 1);
  EXPECT_EQ(txtAllComment.text, " ");
}

TEST_F(FailureStyles, ActivationKeepsTheLinesReadBeforeAShortFileEnds) {
  form->Form_Load();
  // There are only three lines. Handle, pass and mail take them, and homepage, with no fourth line
  // to read, keeps kDefaultHomepage.
  PutIni(Utf8ToCp932("新しい名前\r\nnewpass\r\nnew@example.jp\r\n"));
  form->Form_Activate();
  EXPECT_EQ(form->handle, "新しい名前");
  EXPECT_EQ(form->pass, "newpass");
  EXPECT_EQ(form->mail, "new@example.jp");
  EXPECT_EQ(form->homepage, main_window::kDefaultHomepage);
}

TEST_F(FailureStyles, EndClosesTheWindowEvenWhenTheSaveFails) {
  // Without a load the program folder is unknown, so the save cannot happen.
  EXPECT_NO_THROW(form->commandEnd_Click());
  EXPECT_EQ(closed, 1);
}

TEST_F(FailureStyles, TheListKeepsItsOwnAddressWhileItWaits) {
  form->Form_Load();
  chkSaikin.value = 0;
  const std::string room = "http://board.test/kunedo/";
  std::string page = "リマ熱";
  page.append(246, '*');
  fetch.pages[room] = page + "<p>くね</p>";
  fetch.pages["http://elsewhere.test/"] = page + "<p>よそ</p>";
  // Another handler (the monitor) takes the shared scratch variable during the wait.
  fetch.during_wait = [&] { form->surl = "http://elsewhere.test/"; };
  // The list must be written from the kunedo page fetched before the wait, not from the elsewhere
  // page that surl points to afterwards.
  form->cmdList_Click();
  EXPECT_NE(Cp932ToUtf8(ReadFileBytes(Folder() + "wb1.htm")).find("くね"), std::string::npos);
}

TEST_F(FailureStyles, TheListWritesCharactersOutsideCp932AsReferences) {
  form->Form_Load();
  chkSaikin.value = 0;
  std::string page = "リマ熱";
  page.append(246, '*');
  fetch.pages["http://board.test/kunedo/"] = page + "<p>café 😀</p>";
  form->cmdList_Click();
  // é (U+00E9) and the emoji (U+1F600) have no CP932 form, so they appear as the decimal
  // references 233 and 128512, and the line ends in CRLF.
  EXPECT_NE(ReadFileBytes(Folder() + "wb1.htm").find("<p>caf&#233; &#128512;</p>\r\n"),
            std::string::npos);
}

TEST_F(FailureStyles, TheSearchAtMidnightStillEndsToday) {
  form->Form_Load();
  form->last_access = std::string("2001/12/24");
  // At 00:00:00 on 2002/01/12 the range runs from the last access, 2001/12/24, to 2002/01/12
  // itself.
  clock.now = {2002, 1, 12, 0, 0, 0};
  form->MakeSearchUrl();
  EXPECT_NE(form->surl.find("&by=2001&bm=12&bd=24&ay=2002&am=01&ad=12"), std::string::npos)
      << form->surl;
}

TEST_F(FailureStyles, SettingsThatCouldNotBeReadAreNeverWrittenOver) {
  std::vector<std::string> told;
  form = std::make_unique<main_window::FormMain>(
      Controls(),
      [&] {
        auto s = Services();
        s.tell_user = [&](const std::string& m) { told.push_back(m); };
        return s;
      }(),
      endpoints_, main_window::FolderChoice{Folder(), "", "", ""});
  const std::string ini = Folder() + "nobaru.ini";
  // The link names itself, so the path exists while every open through it fails.
  std::filesystem::create_symlink("nobaru.ini", ini);  // there, but unreadable
  form->Form_Load();
  EXPECT_EQ(form->handle, main_window::kDefaultHandle);
  form->Form_Activate();
  form->commandEnd_Click();
  form->Form_Unload();
  // After End and Unload the link must still be there, since a settings write would have replaced
  // it with a plain file.
  EXPECT_TRUE(std::filesystem::is_symlink(ini)) << "the closing write replaced it";
  // Loading, activating and closing together tell the user only once, naming the file and saying
  // it will not be saved.
  ASSERT_EQ(told.size(), 1u) << "said once";
  EXPECT_NE(told[0].find("nobaru.ini"), std::string::npos);
  EXPECT_NE(told[0].find("保存しません"), std::string::npos);
}

TEST_F(FailureStyles, StartUpClearsWhatAKilledWriteLeftBehind) {
  std::filesystem::create_directories(Folder() + "log");
  // Leftovers with a .tmp- suffix, whether in the program folder or in its log folder, must be
  // gone after Form_Load.
  std::ofstream(Folder() + "nobaru.ini.tmp-Ab12Cd") << "secret";
  std::ofstream(Folder() + "log/kunedo.log.tmp-Ab12Cd") << "x";
  form->Form_Load();
  EXPECT_FALSE(std::filesystem::exists(Folder() + "nobaru.ini.tmp-Ab12Cd"));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "log/kunedo.log.tmp-Ab12Cd"));
}

// The folder serves, but the panes' part of it does not: said once, the start-up runs.
TEST_F(FailureStyles, PanesThatKeepNothingAreSaid) {
  std::vector<std::string> told;
  form = std::make_unique<main_window::FormMain>(
      Controls(),
      [&] {
        auto s = Services();
        s.tell_user = [&](const std::string& m) { told.push_back(m); };
        // The injected pane problem must appear inside the single notice, after the warning that
        // pane data vanishes at exit. para0 then shows that start-up went on.
        s.pane_data_problem = "/x/webkit/ を使えません（同じ名前のファイルがあります）";
        return s;
      }(),
      endpoints_, main_window::FolderChoice{Folder(), "", "", ""});
  form->Form_Load();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("終了すると消えます（/x/webkit/ を使えません"), std::string::npos)
      << told[0];
  EXPECT_EQ(form->para0, "kunedo");
}

// Said at once; who goes on gets the whole start-up, and only the writes fail.
TEST_F(FailureStyles, AFolderThatCannotBeUsedIsSaidAtOnceAndTheWindowStillStarts) {
  const struct {
    const char* what;
    std::string folder;  // the program folder, made unusable by a plain file
    std::string plain_file;
  } cases[] = {
      {"the folder is a file", Folder() + "plainfile", Folder() + "plainfile"},
      {"its log folder is a file", Folder() + "logfile", Folder() + "logfile/log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(std::filesystem::path(c.plain_file).parent_path());
    std::ofstream(c.plain_file) << "x";
    std::vector<std::string> offered;
    // The panes are reset for each case, so the addresses checked below come from this form's
    // start-up alone.
    WB1 = {};
    WB2 = {};
    form = std::make_unique<main_window::FormMain>(
        Controls(),
        [&] {
          auto s = Services();
          s.offer_quit = [&](const std::string& m) { offered.push_back(m); };
          return s;
        }(),
        endpoints_, main_window::FolderChoice{c.folder, "", "", ""});
    form->Form_Load();
    // offer_quit fires exactly once, naming the folder with its trailing slash and the clash with
    // a file of the same name.
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_NE(offered[0].find(c.folder + "/"), std::string::npos) << offered[0];
    EXPECT_NE(offered[0].find("同じ名前のファイル"), std::string::npos) << offered[0];
    // Start-up still fills the IP box, both help pages, the room, the update flag, the default
    // handle and the last-access text.
    EXPECT_EQ(textIP.text, "192.0.2.7");
    EXPECT_EQ(WB1.LocationURL(), "http://sites.test/help/index.htm");
    EXPECT_EQ(WB2.LocationURL(), "http://sites.test/help/index2.htm");
    EXPECT_EQ(form->para0, "kunedo");
    EXPECT_EQ(form->update, 1);
    EXPECT_EQ(form->handle, main_window::kDefaultHandle);
    EXPECT_FALSE(textLast_Access.text.empty());
    // A tick cannot keep its log: said on the status line, nothing lit.
    fetch.pages["http://board.test/program/search_exec.php3?room_name=pelo&room_name_pelo=ON"
                "&all_text=&kwd=&method=AND&days=3&date2=1&by=2002&bm=01&bd=11&ay=2002&am=01"
                "&ad=11"] = "●[000123-4]";
    form->timUpdate_Timer();
    // The background fetch must finish before the status line and the first indicator are checked.
    fetch.FinishBackground();
    EXPECT_EQ(textURL.text, "更新告知：log/update.log に書き込めませんでした");
    EXPECT_EQ(indicators[0].fill, IndicatorOff);
  }
}

TEST(DateText, ShapesTheSearchUnderstands) {
  // Accepted: a zero-padded yyyy/mm/dd, alone or followed by a time whose hour may have one digit
  // and whose seconds may be left out.
  for (const char* good :
       {"2001/01/01", "2001/12/24 21:05:33", "2002/01/11 9:05:07", "2002/01/11 9:05"})
    EXPECT_TRUE(LooksLikeDateText(good)) << good;
  // Rejected: empty text, unpadded or reordered dates, other separators, a trailing space or
  // letter, and words.
  for (const char* bad :
       {"", "2001/1/1", "01/01/2001", "2001-01-01", "2001/01/01 ", "昨日", "2001/01/01x"})
    EXPECT_FALSE(LooksLikeDateText(bad)) << bad;
}

TEST(Endpoints, ProblemsFoundAtStart) {
  const Endpoints good{"http://b.test/",       "http://s.test/home/", "http://s.test/help/",
                       "http://s.test/sh/",    "http://s.test/radio", "http://s.test/show",
                       "http://s.test/cam?x=1"};
  EXPECT_EQ(good.Problem(), "");
  struct Case {
    const char* what;
    Endpoints endpoints;
  };
  // Copies good and applies one change, so each bad case differs from a valid set by a single
  // field.
  auto with = [&](auto change) {
    Endpoints e = good;
    change(e);
    return e;
  };
  // Each case alters one field of good: the board moved into a folder or losing its slash, a site
  // or the camera under the board's address, a help folder without its slash, or an empty search
  // help folder.
  const Case bad[] = {
      {"board in a folder", with([](Endpoints& e) { e.BoardBaseUrl = "http://b.test/bbs/"; })},
      {"board without the last slash",
       with([](Endpoints& e) { e.BoardBaseUrl = "http://b.test"; })},
      {"a site inside the board",
       with([](Endpoints& e) { e.HomeSiteBaseUrl = "http://b.test/home/"; })},
      {"a camera address inside the board",
       with([](Endpoints& e) { e.LiveCamDirectoryUrl = "http://b.test/cam"; })},
      {"a help folder without its slash",
       with([](Endpoints& e) { e.HelpSiteBaseUrl = "http://s.test/help"; })},
      {"an empty search help folder", with([](Endpoints& e) { e.SearchHelpBaseUrl = ""; })},
  };
  for (const Case& c : bad) EXPECT_NE(c.endpoints.Problem(), "") << c.what;
}

}  // namespace
}  // namespace nobaru::testing
