/*
 * Drives FormMain's start-up, activation and closing against the settings file nobaru.ini in the
 * fixture's folder, and tests the folder-choice functions. PutIni writes raw bytes, and IniLines
 * reads the file back as lines. Index 4 of those lines holds the last-access date. The
 * ProgramFolder tests call ResolveProgramFolder, CacheFolder and ChoosePaneDataFolders directly on
 * FolderChoice values, without a form.
 */
#include <filesystem>
#include <fstream>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"
#include "main_window/program_folder.h"

namespace nobaru::testing {
namespace {

const std::string kIni =
    "\x8e\x52\x93\x63\r\nhimitsu\r\nyamada@example.jp\r\nhttp://example.jp/\r\n2001/12/24 "
    "21:05:33\r\n"
    " 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n";  // handle 山田 in CP932

class Lifecycle : public FormMainTest {
 protected:
  void PutIni(const std::string& bytes) {
    // Binary mode keeps the CRLFs and the raw bytes exactly as given.
    std::ofstream(Folder() + "nobaru.ini", std::ios::binary) << bytes;
  }
  std::vector<std::string> IniLines() { return ReadTextLines(Folder() + "nobaru.ini"); }
};

TEST_F(Lifecycle, StartUpWithSettings) {
  PutIni(kIni);
  form->Form_Load();
  EXPECT_EQ(form->Path_Name, Folder());
  EXPECT_TRUE(std::filesystem::is_directory(Folder() + "log"));
  EXPECT_EQ(textIP.text, "192.0.2.7");
  EXPECT_EQ(moved, 1);
  // The handle bytes read from the file come back as the UTF-8 handle compared here.
  EXPECT_EQ(form->handle, "山田");
  EXPECT_EQ(WB1.LocationURL(), "http://sites.test/help/index.htm");
  EXPECT_EQ(WB2.LocationURL(), "http://sites.test/help/index2.htm");
  EXPECT_EQ(textLast_Access.text, "2001/12/24 21:05:33");
  EXPECT_EQ(LastAccessText(form->last_access), "2001/12/24 21:05:33");
  EXPECT_EQ(form->para0, "kunedo");
  EXPECT_EQ(form->para2, "http://board.test/kunedo/");
  EXPECT_EQ(form->update, 1);
}

TEST_F(Lifecycle, FirstStartWithoutSettingsStillOpensEverything) {
  form->Form_Load();
  EXPECT_EQ(form->handle, main_window::kDefaultHandle);
  EXPECT_EQ(form->pass, main_window::kDefaultPass);
  EXPECT_EQ(form->mail, main_window::kDefaultMail);
  EXPECT_EQ(form->homepage, main_window::kDefaultHomepage);
  EXPECT_EQ(WB1.LocationURL(), "http://sites.test/help/index.htm");
  EXPECT_EQ(form->para0, "kunedo");
  EXPECT_EQ(form->update, 1);

  form->Form_Unload();  // the closing write creates the file
  const auto lines = IniLines();
  // The closing write produces all eleven lines even though no file was read at start-up.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "変更してください");
  // With no file, the written date is the fake clock's current time, with an unpadded hour.
  EXPECT_EQ(lines[4], "2002/01/11 9:05:07");
}

// Without a date the board's search answers with an error; a week back lists recent threads.
TEST_F(Lifecycle, FirstStartListsTheWeekBeforeToday) {
  // The box and the query start seven days before now. The query uses by/bm/bd for the start and
  // ay/am/ad for today, so 2002-01-03 reaches back across the year to 2001-12-27.
  struct Case {
    DateTime now;
    std::string box, query;
  };
  const Case cases[] = {
      {{2002, 1, 11, 9, 5, 7}, "2002/01/04", "&by=2002&bm=01&bd=04&ay=2002&am=01&ad=11"},
      {{2002, 1, 3, 0, 0, 0}, "2001/12/27", "&by=2001&bm=12&bd=27&ay=2002&am=01&ad=03"},
  };
  for (const Case& c : cases) {
    // Removed each round, so each Form_Load is a first start.
    std::filesystem::remove(Folder() + "nobaru.ini");
    clock.now = c.now;
    fetch.requests.clear();
    form->Form_Load();
    form->Form_Activate();  // the missing file changes nothing
    EXPECT_EQ(textLast_Access.text, c.box);
    EXPECT_EQ(LastAccessText(form->last_access), c.box);
    form->cmdList_Click();
    ASSERT_EQ(fetch.requests.size(), 1u);
    EXPECT_EQ(fetch.requests[0],
              "http://board.test/program/search_exec.php3?room_name=kunedo&room_name_kunedo=ON"
              "&all_text=&kwd=&method=AND&days=3&date2=1" +
                  c.query);
    form->Form_Unload();  // the closing write keeps the time of closing, not the week back
    EXPECT_EQ(IniLines()[4], DateTimeText(c.now));
  }
}

// A settings file with a blank line 5 (as the dialog saved one before any date was set)
// leaves the search its date: the one held, or the week back when none is.
TEST_F(Lifecycle, ABlankDateInTheFileKeepsTheSearchDated) {
  const std::string dateless =
      "name\r\npass\r\nmail\r\n\r\n \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n";
  const std::string list_query =
      "http://board.test/program/search_exec.php3?room_name=kunedo&room_name_kunedo=ON"
      "&all_text=&kwd=&method=AND&days=3&date2=1&by=2002&bm=01&bd=04&ay=2002&am=01&ad=11";
  // Covers a file read at load and a file that only appears before activation.
  for (const bool file_at_start : {false, true}) {
    SCOPED_TRACE(file_at_start ? "read at start-up" : "saved after the first start");
    std::filesystem::remove(Folder() + "nobaru.ini");
    if (file_at_start) PutIni(dateless);
    form->Form_Load();
    // Written after load, so Form_Activate reads the same dateless file in both rounds.
    PutIni(dateless);
    form->Form_Activate();
    EXPECT_EQ(form->handle, "name");
    // Seven days back from the fake clock's 2002/01/11.
    EXPECT_EQ(textLast_Access.text, "2002/01/04");
    EXPECT_EQ(LastAccessText(form->last_access), "2002/01/04");
    fetch.requests.clear();
    form->cmdList_Click();
    EXPECT_EQ(fetch.requests, std::vector<std::string>{list_query});
  }
  // A date typed in the box is the one held.
  textLast_Access.SetText("2001/01/01");
  form->Form_Activate();
  EXPECT_EQ(LastAccessText(form->last_access), "2001/01/01");
}

// Two lines are too few: the defaults stay, nothing is navigated, para0 stays empty and update
// stays 0.
TEST_F(Lifecycle, ShortSettingsStopTheStartUpWithTheDefaultIdentity) {
  PutIni("name\r\npass\r\n");
  form->Form_Load();
  EXPECT_EQ(form->handle, main_window::kDefaultHandle);
  EXPECT_EQ(form->pass, main_window::kDefaultPass);
  EXPECT_TRUE(WB1.history.empty());
  EXPECT_EQ(textLast_Access.text, "");
  EXPECT_EQ(form->para0, "");
  EXPECT_EQ(form->update, 0);
}

TEST_F(Lifecycle, ActivationRereadsTheFileButNotTheBox) {
  PutIni(kIni);
  form->Form_Load();
  // SetText fires Change, which the fixture routes to textLast_Access_Change, so last_access
  // follows the typed date.
  textLast_Access.SetText("2001/01/01");
  EXPECT_EQ(LastAccessText(form->last_access), "2001/01/01");

  std::string changed = kIni;
  changed.replace(changed.find("himitsu"), 7, "newpass");
  PutIni(changed);
  form->Form_Activate();
  EXPECT_EQ(form->pass, "newpass");
  // Activation takes the date from the file into last_access but leaves the box showing what was
  // typed.
  EXPECT_EQ(LastAccessText(form->last_access), "2001/12/24 21:05:33");
  EXPECT_EQ(textLast_Access.text, "2001/01/01");

  std::filesystem::remove(Folder() + "nobaru.ini");
  form->Form_Activate();  // an unreadable file changes nothing
  EXPECT_EQ(form->pass, "newpass");
}

TEST_F(Lifecycle, EndButtonAndCloseBoxLeaveTheTimeOfClosing) {
  PutIni(kIni);
  form->Form_Load();
  textLast_Access.SetText("2001/01/01");  // typed, then ended
  form->commandEnd_Click();
  EXPECT_EQ(IniLines()[4], "2001/01/01");  // the first write carries the typed date
  EXPECT_EQ(closed, 1);
  clock.now = {2002, 1, 12, 0, 0, 0};
  form->Form_Unload();  // the close that follows replaces it
  const auto lines = IniLines();
  EXPECT_EQ(lines[4], "2002/01/12");
  EXPECT_EQ(lines[0], "山田");
  // Flag lines are written back with their padding spaces.
  EXPECT_EQ(lines[5], " 1 ");
  EXPECT_EQ(lines[6], " 0 ");
}

TEST(ProgramFolder, Choice) {
  namespace fs = std::filesystem;
  const fs::path portable =
      fs::temp_directory_path() / ("nobaru-portable-" + std::to_string(::getpid()));
  fs::create_directories(portable);
  using main_window::FolderChoice;
  using main_window::ResolveProgramFolder;
  // A program folder given as the first field wins over every other choice.
  EXPECT_EQ(ResolveProgramFolder(FolderChoice{"/srv/nobaru", "/opt/x", "/x", "/home/u"}),
            "/srv/nobaru/");
  // A portable folder without nobaru.ini in it is passed over for the XDG data folder.
  EXPECT_EQ(ResolveProgramFolder(FolderChoice{"", portable.string(), "/xdg", "/home/u"}),
            "/xdg/nobaru/");
  std::ofstream(portable / "nobaru.ini") << "x";
  // Once it holds nobaru.ini, the portable folder wins over XDG.
  EXPECT_EQ(ResolveProgramFolder(FolderChoice{"", portable.string(), "/xdg", "/home/u"}),
            portable.string() + "/");
  // An empty XDG value falls back to home plus .local/share.
  EXPECT_EQ(ResolveProgramFolder(FolderChoice{"", "", "", "/home/u"}),
            "/home/u/.local/share/nobaru/");
  // A relative XDG value is ignored, and a home ending in a slash gives no doubled slash.
  EXPECT_EQ(ResolveProgramFolder(FolderChoice{"", "", "relative", "/home/u/"}),
            "/home/u/.local/share/nobaru/");
  fs::remove_all(portable);
}

TEST(ProgramFolder, CacheFolderFollowsXdgCacheHomeAndIgnoresTheProgramFolder) {
  using main_window::CacheFolder;
  using main_window::FolderChoice;
  EXPECT_EQ(CacheFolder(FolderChoice{"/srv/nobaru", "", "/x", "/home/u", "/cache"}),
            "/cache/nobaru/");
  EXPECT_EQ(CacheFolder(FolderChoice{"/srv/nobaru", "", "", "/home/u", ""}),
            "/home/u/.cache/nobaru/");
  EXPECT_EQ(CacheFolder(FolderChoice{"", "", "", "/home/u/", "relative"}),
            "/home/u/.cache/nobaru/");
  // With neither a cache home nor a home, there is no cache folder.
  EXPECT_EQ(CacheFolder(FolderChoice{"/srv/nobaru", "", "", "", ""}), "");
}

// WebKit cannot start a web process on a folder it cannot use: the panes then keep nothing.
TEST(ProgramFolder, ThePanesKeepTheirDataOnlyWhereTheFoldersServe) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("nobaru-panes-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "good");
  // A plain file stands where a folder is wanted, and webkit-file holds a file named webkit in
  // place of the folder.
  std::ofstream(root / "file") << "x";
  fs::create_directories(root / "webkit-file");
  std::ofstream(root / "webkit-file" / "webkit") << "x";
  const std::string r = root.string() + "/";
  using main_window::FolderChoice;
  // Data goes to <folder>/webkit/ and cache to <cache>/nobaru/. When either cannot be used, both
  // come back empty and the problem names the failing folder.
  const struct {
    FolderChoice choice;
    std::string data, cache, problem_names;  // `problem_names`: a folder the problem names
  } cases[] = {
      {{r + "good", "", "", "/nonexistent-home", r + "cache"},
       r + "good/webkit/", r + "cache/nobaru/", ""},
      {{r + "file", "", "", "/nonexistent-home", r + "cache"}, "", "", r + "file/webkit/"},
      {{r + "webkit-file", "", "", "/nonexistent-home", r + "cache"}, "", "",
       r + "webkit-file/webkit/"},
      {{r + "good", "", "", "/nonexistent-home", r + "file"}, "", "", r + "file/nobaru/"},
      {{"", "", "", "", ""}, "", "", ""},  // no folder at all
  };
  for (const auto& c : cases) {
    const main_window::PaneDataFolders got = main_window::ChoosePaneDataFolders(c.choice);
    EXPECT_EQ(got.data, c.data) << c.choice.dir_option;
    EXPECT_EQ(got.cache, c.cache) << c.choice.dir_option;
    EXPECT_EQ(got.Kept(), c.data != "") << c.choice.dir_option;
    // An empty problem_names matches any problem, because find of an empty string returns 0.
    EXPECT_NE(got.problem.find(c.problem_names), std::string::npos) << got.problem;
  }
  // Choosing the folders creates the webkit folder inside a usable program folder.
  EXPECT_TRUE(fs::is_directory(root / "good" / "webkit"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace nobaru::testing
