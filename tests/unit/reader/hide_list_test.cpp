#include "reader/hide_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cp932.h"
#include "core/text_file.h"
#include "reader/scratch_folder.h"
#include "reader/text_fold.h"

namespace nobaru::reader {
namespace {

namespace fs = std::filesystem;

TEST(FoldForMatch, WidthAndCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"ＡＢＣ１２３", "abc123"},
      {"Hello World", "hello world"},
      {"ｶﾀｶﾅ", "カタカナ"},
      {"ｶﾞｷﾞﾊﾟﾎﾟｳﾞ", "ガギパポヴ"},
      {"ﾂﾞﾃﾞﾄﾞ", "ヅデド"},
      {"ｯﾞ", "ッ゛"},       // a kana that takes no voicing keeps the mark beside it
      {"ﾞｱ", "゛ア"},
      {"全角　空白", "全角 空白"},
      {"ｰ｡", "ー。"},
      {"10～20", "10~20"},  // CP932's wave dash
      {"10〜20", "10~20"},  // an IME's
      {"ﾀﾛｳ", "タロウ"},
      {"ひらがな", "ひらがな"},  // hiragana and katakana stay apart
      {"É", "É"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FoldForMatch(in), out) << in;
}

TEST(PosterName, LocalBoardAndPlainerLabels) {
  const std::pair<const char*, const char*> cases[] = {
      {"投稿番号 12　名無しさん　2026/12/01 10:00:00　この発言へのリンク", "名無しさん"},
      {"投稿番号 12　John Smith　2026/12/01", "John Smith"},
      {"投稿番号12 名前 2026/12/01", "名前"},
      {"投稿番号１２　太郎", "太郎"},
      {"投稿番号　3　花子　2026/12/01", "花子"},
      {"  投稿番号 4 ななし", "ななし"},
      // Labels parted by colons or by named fields, with ASCII, full-width and ideographic
      // blanks and colons: the separator is never part of the name.
      {"投稿番号 12 名前：太郎 投稿日：2026/12/01 10:00", "太郎"},
      {"投稿番号 12　名前：太郎　投稿日：2026/12/01 10:00", "太郎"},
      {"投稿番号 12 名前 : John Smith 投稿日 : 2026/12/01 10:00", "John Smith"},
      {"投稿番号 12 名前：太郎", "太郎"},
      {"12 ：太郎 ：2026/12/01 10:00", "太郎"},
      {"12 : 太郎 : 2026/12/01 10:00", "太郎"},
      {"12：太郎：2026/12/01 10:00", "太郎"},
      {"１２　：太郎　：2026/12/01 10:00", "太郎"},
      {"12 : John Smith : 2026/12/01", "John Smith"},
      {"12 ： ：2026/12/01", ""},
      {"12 太郎 2026/12/01", ""},  // no mark, no colons: nothing says which part is the name
      {"投稿番号 5", ""},
      {"投稿番号 名前", ""},
      {"名前だけ", ""},
  };
  for (const auto& [label, name] : cases) EXPECT_EQ(PosterName(label), name) << label;
}

// What a page hands over is only proposed: its first line, trimmed, cut to the cap (and said
// to be cut); what the reader leaves in the field is refused when blank, broken or too long.
TEST(HideConfirmation, ProposalAndRefusal) {
  const std::string hundred(100, 'a');
  const std::string kana = [] {
    std::string s;
    for (int i = 0; i < 101; ++i) s += "の";
    return s;
  }();
  const struct {
    std::string handed;
    HideProposal proposal;
  } proposals[] = {
      {"  太郎 ", {"太郎", false}},
      {"\u3000語\nその次の行\r\n", {"語", false}},
      {hundred, {hundred, false}},
      {hundred + "b", {hundred, true}},
      {kana, {kana.substr(0, 300), true}},            // characters, not bytes
      {std::string(99, 'a') + " b", {std::string(99, 'a'), true}},  // no blank left at the cut
      {" \t\u3000", {"", false}},
      {"", {"", false}},
  };
  for (const auto& [handed, proposal] : proposals)
    EXPECT_EQ(ProposeHideEntry(handed), proposal) << handed;

  const struct {
    HideKind kind;
    std::string text;
    bool refused;
  } checks[] = {
      {HideKind::Word, "の", false},     {HideKind::Name, " 太郎 ", false},
      {HideKind::Word, "", true},        {HideKind::Word, " \u3000\t", true},
      {HideKind::Name, "", true},        {HideKind::Word, "一行\n二行", true},
      {HideKind::Word, hundred, false},  {HideKind::Word, hundred + "b", true},
  };
  for (const auto& [kind, text, refused] : checks)
    EXPECT_EQ(!HideEntryRefusal(kind, text).empty(), refused) << text;
  EXPECT_EQ(HideEntryRefusal(HideKind::Name, "\u3000"), "名前を入力してください");
}

TEST(HiddenReason, WordsInTextNamesWhole) {
  HideList list;
  list.words = {"ｽﾊﾟﾑ", "ABC"};
  list.names = {"荒らし"};
  const std::string label = "投稿番号 3　荒らし　2026/12/01";
  EXPECT_EQ(HiddenReason(list, "投稿番号 1　太郎", "これはスパムです"), "非表示（NG語: ｽﾊﾟﾑ）");
  EXPECT_EQ(HiddenReason(list, "投稿番号 1　太郎", "xabcx"), "非表示（NG語: ABC）");
  EXPECT_EQ(HiddenReason(list, label, "普通の話"), "非表示（NG名: 荒らし）");
  // A name is the whole poster name, not a part of it; the text is not searched for it.
  EXPECT_EQ(HiddenReason(list, "投稿番号 4　荒らし2号", "普通の話"), std::nullopt);
  EXPECT_EQ(HiddenReason(list, "投稿番号 4　太郎", "荒らしが来た"), std::nullopt);
  EXPECT_EQ(HiddenReason({}, label, "スパム"), std::nullopt);
  // A name is folded as a word is.
  HideList names;
  names.names = {"タロウ"};
  EXPECT_EQ(HiddenReason(names, "投稿番号 5　ﾀﾛｳ　2026/12/01", "x"), "非表示（NG名: タロウ）");
  names.words = {"〜"};
  EXPECT_EQ(HiddenReason(names, "投稿番号 6　花子", "10～20"), "非表示（NG語: 〜）");
  // An entry longer than an entry may be (a hand-edited file) hides nothing.
  HideList overlong;
  overlong.words = {std::string(kHideEntryMaxChars + 1, 'a')};
  EXPECT_EQ(HiddenReason(overlong, "投稿番号 7", std::string(500, 'a')), std::nullopt);
}

TEST(HideListFile, LinesRoundTrip) {
  const HideList list = HideListFromLines(
      {"# my list", "word:スパム", "name: 荒らし ", "plain word", "", "word:ｽﾊﾟﾑ", "name:",
       "word:a:b", "NAME:x"});
  EXPECT_EQ(list.notes, (std::vector<std::string>{"# my list"}));
  // Repeats by their folded form and empty entries go; an unknown prefix is part of a word.
  EXPECT_EQ(list.words, (std::vector<std::string>{"スパム", "plain word", "a:b", "NAME:x"}));
  EXPECT_EQ(list.names, (std::vector<std::string>{"荒らし"}));
  EXPECT_EQ(HideListLines(list),
            (std::vector<std::string>{"# my list", "word:スパム", "word:plain word", "word:a:b",
                                      "word:NAME:x", "name:荒らし"}));
  EXPECT_EQ(HideListFromLines(HideListLines(list)), list);
}

class HideListStoreTest : public ScratchFolder {
 protected:
  const std::string path_ = File(kHideListFileName);
};

TEST_F(HideListStoreTest, ChangesAreSavedInCp932AndAnnounced) {
  HideListStore store(path_);
  int changes = 0;
  store.signal_changed().connect([&] { ++changes; });
  EXPECT_EQ(store.Load(), "");  // missing: an empty list
  EXPECT_EQ(store.Add(HideKind::Word, " スパム "), "");
  EXPECT_EQ(store.Add(HideKind::Name, "荒らし"), "");
  EXPECT_NE(store.Add(HideKind::Word, "ｽﾊﾟﾑ"), "");  // already there, folded
  EXPECT_NE(store.Add(HideKind::Word, "　"), "");
  EXPECT_NE(store.Add(HideKind::Word, "two\nlines"), "");
  // "?" in the file would hide every comment with a question mark.
  EXPECT_NE(store.Add(HideKind::Word, "😀"), "");
  // Every comment is searched for every word: a word has a sane length.
  EXPECT_EQ(store.Add(HideKind::Word, std::string(kHideEntryMaxChars + 1, 'x')), "語が長すぎます（100 字まで）");
  EXPECT_EQ(changes, 3);  // the load and two entries
  EXPECT_TRUE(store.Has(HideKind::Word, "ｽﾊﾟﾑ"));
  EXPECT_FALSE(store.Has(HideKind::Name, "スパム"));
  EXPECT_EQ(ReadFileBytes(path_), Utf8ToCp932("word:スパム\r\nname:荒らし\r\n"));

  EXPECT_EQ(store.Remove(HideKind::Word, "スパム"), "");
  EXPECT_NE(store.Remove(HideKind::Word, "スパム"), "");
  EXPECT_EQ(changes, 4);
  HideListStore again(path_);
  EXPECT_EQ(again.Load(), "");
  EXPECT_EQ(again.list().names, (std::vector<std::string>{"荒らし"}));
  EXPECT_TRUE(again.list().words.empty());
}

TEST_F(HideListStoreTest, AnUnreadableFileIsNeverWrittenOver) {
  fs::create_symlink(kHideListFileName, path_);  // there, but it never reads
  HideListStore store(path_);
  const std::string problem = store.Load();
  EXPECT_NE(problem, "");
  EXPECT_FALSE(store.Writable());
  EXPECT_EQ(store.LoadProblem(), problem);
  // Taken for this run, but the file stays as it was.
  EXPECT_NE(store.Add(HideKind::Word, "new"), "");
  EXPECT_EQ(store.list().words, (std::vector<std::string>{"new"}));
  EXPECT_TRUE(fs::is_symlink(path_));
}

}  // namespace
}  // namespace nobaru::reader
