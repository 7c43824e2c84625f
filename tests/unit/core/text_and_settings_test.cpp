/*
 * Checks the core text layer: CP932 conversion both ways, line splitting, the nobaru.ini reader
 * and writer, replacing a file in one step, file modes, clearing stale temporary files, and
 * telling unreadable from missing files. File tests run in a TempDir folder that is emptied before
 * each test and removed after it. The settings tests read a file, write it back and compare the
 * bytes, so reader and writer are checked as a pair.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/settings_file.h"
#include "core/text_file.h"

namespace nobaru {
namespace {

namespace fs = std::filesystem;

// The folder name depends only on the pid, so the constructor clears any leftover before each test
// uses it.
class TempDir : public ::testing::Test {
 protected:
  TempDir() {
    dir_ = fs::temp_directory_path() / ("nobaru-core-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~TempDir() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes the given bytes in binary mode, so the line endings under test reach the file
  // unchanged.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  fs::path dir_;
};

TEST(Cp932, DecodesAndEncodesJapanese) {
  const std::string sjis = "\x83\x8a\x83\x7d\x94\x4d";  // リマ熱
  EXPECT_EQ(Cp932ToUtf8(sjis), "リマ熱");
  EXPECT_EQ(Utf8ToCp932("リマ熱"), sjis);
  // NEC special characters survive the round trip (①, ㈱).
  EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932("①㈱")), "①㈱");
}

// A lead byte with no trail byte, or a byte that is never a lead byte, becomes U+FFFD. Decoding
// then goes on with the next byte.
TEST(Cp932, BadBytesBecomeReplacementCharacters) {
  EXPECT_EQ(Cp932ToUtf8("a\x83"), "a\xEF\xBF\xBD");  // truncated lead byte
  EXPECT_EQ(Cp932ToUtf8("\xFF"
                        "b"),
            "\xEF\xBF\xBD"
            "b");  // never a lead byte
}

// By default each unmappable character becomes one "?". NumericReference writes its decimal code
// point instead, 128512 for this emoji. CharCount and CharSubstr count characters, not bytes.
TEST(Cp932, UnmappableCharacters) {
  EXPECT_EQ(Utf8ToCp932("a😀b"), "a?b");
  EXPECT_EQ(Utf8ToCp932("a😀b", Unmappable::NumericReference), "a&#128512;b");
  EXPECT_EQ(CharCount("あいう"), 3u);
  EXPECT_EQ(CharSubstr("あいうえ", 1, 2), "いう");
}

// Characters that CP932 writes as the code of a neighbour: the byte is what a Shift_JIS
// reader shows as the character typed, so it is written, and reads back as the neighbour.
TEST(Cp932, OneWayCharactersTakeTheirShiftJisCode) {
  struct Case {
    const char* typed;
    const char* bytes;
    const char* read_back;
  };
  for (const Case& c :
       {Case{"¥", "\x5C", "\\"}, Case{"‾", "~", "~"}, Case{"—", "\x81\x5C", "―"},
        Case{"〜", "\x81\x60", "～"}, Case{"‖", "\x81\x61", "∥"}, Case{"−", "\x81\x7C", "－"},
        Case{"¢", "\x81\x91", "￠"}, Case{"£", "\x81\x92", "￡"}, Case{"¬", "\x81\xCA", "￢"}}) {
    // Both modes give the same bytes, because these characters have a code and are never treated
    // as unmappable.
    for (const Unmappable mode : {Unmappable::Question, Unmappable::NumericReference})
      EXPECT_EQ(Utf8ToCp932(c.typed, mode), c.bytes) << c.typed;
    EXPECT_EQ(Cp932ToUtf8(c.bytes), c.read_back) << c.typed;
  }
}

// A subdivision flag: black flag, the tag letters "gbsct", cancel tag.
TEST(Cp932, TagCharactersAreNotDropped) {
  // Seven code points give seven "?" or seven references, so the invisible tag characters are
  // neither merged nor dropped.
  const std::string flag = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";
  EXPECT_EQ(Utf8ToCp932("a" + flag), "a???????");
  EXPECT_EQ(Utf8ToCp932(flag, Unmappable::NumericReference),
            "&#127988;&#917607;&#917602;&#917619;&#917603;&#917620;&#917631;");
}

// CR LF, a lone CR and a lone LF each end a line, and a last line without an ending is still
// returned. A missing file throws Failure.
TEST_F(TempDir, LinesEndAtCrLfCrOrLf) {
  Put("f.txt", "one\r\ntwo\rthree\nfour");
  EXPECT_EQ(ReadTextLines(Path("f.txt")),
            (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_THROW(ReadTextLines(Path("missing.txt")), Failure);
}

// The settings dialog writes the flags with a blank on each side; the main window
// must carry every line but the date through unchanged.
TEST_F(TempDir, SettingsKeepEveryLineButTheDateByteForByte) {
  const std::string name = Utf8ToCp932("山田太郎");
  const std::string file = name +
                           "\r\nhimitsu\r\nyamada@example.jp\r\n\r\n2001/12/24 21:05:33\r\n" +
                           " 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\nextra line\r\n";
  Put("nobaru.ini", file);
  SettingsValues v;
  ReadSettingsFile(Path("nobaru.ini"), v);
  EXPECT_EQ(v.handle, "山田太郎");
  EXPECT_EQ(v.homepage, "");
  EXPECT_EQ(v.flags[1], " 0 ");
  WriteSettingsFile(Path("nobaru.ini"), v);
  // Everything up to the eleventh line comes back byte for byte, including the empty homepage line
  // and the flags with their blanks. The line after the eleventh is not written back.
  const std::string expected = file.substr(0, file.find("extra line"));
  EXPECT_EQ(ReadFileBytes(Path("nobaru.ini")), expected);

  struct stat st {};
  ASSERT_EQ(stat(Path("nobaru.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the deletion password";
}

TEST_F(TempDir, SettingsDateTextAtClosing) {
  SettingsValues v;
  v.last_access = DateTime{2002, 1, 11, 0, 0, 0};
  WriteSettingsFile(Path("a.ini"), v);
  // The date is the fifth line. At midnight only the date is written.
  EXPECT_EQ(ReadTextLines(Path("a.ini"))[4], "2002/01/11");
  v.last_access = DateTime{2002, 1, 11, 9, 5, 7};
  WriteSettingsFile(Path("a.ini"), v);
  EXPECT_EQ(ReadTextLines(Path("a.ini"))[4], "2002/01/11 9:05:07");
}

TEST_F(TempDir, SettingsLfOnlyAndShortFiles) {
  SettingsValues v;
  Put("lf.ini", "n\np\nm\nh\n2001/01/01\n1\n0\n1\n0\n1\n0\n");
  ReadSettingsFile(Path("lf.ini"), v);
  EXPECT_EQ(v.flags[5], "0");
  EXPECT_EQ(LastAccessText(v.last_access), "2001/01/01");

  SettingsValues s;
  s.mail = "before";
  Put("short.ini", "name\r\npass\r\n");
  // Two lines are too few, so reading throws. The handle read before the failure stays, and mail
  // keeps its earlier value.
  EXPECT_THROW(ReadSettingsFile(Path("short.ini"), s), Failure);
  EXPECT_EQ(s.handle, "name");  // what was read stays read
  EXPECT_EQ(s.mail, "before");
}

TEST_F(TempDir, FailedWriteLeavesTheOldFile) {
  Put("keep.ini", "old\r\n");
  // A file-size limit makes the write fail part-way, as a full disk would.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(WriteFileAtomically(Path("keep.ini"), std::string(100000, 'x')), Failure);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadFileBytes(Path("keep.ini")), "old\r\n");
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename(), "keep.ini") << "no temporary file left behind";
}

TEST_F(TempDir, FileModesAndLeftovers) {
  // With umask 027 an ordinary file gets 0640 (0666 masked). The settings file gets 0600 whatever
  // the umask.
  const mode_t old_mask = umask(027);
  WriteTextLines(Path("list.htm"), {"x"});
  WriteSettingsFile(Path("secret.ini"), SettingsValues{});
  umask(old_mask);
  EXPECT_EQ(fs::status(Path("list.htm")).permissions(), fs::perms(0640)) << "the umask decides";
  EXPECT_EQ(fs::status(Path("secret.ini")).permissions(), fs::perms(0600));

  // What a killed write leaves, beside names that only look alike.
  for (const char* name : {"nobaru.ini.tmp-a1B2c3", "wb1.htm.tmp-ZZZZZZ", "keep.tmp-abc",
                           "keep.tmp-abcdefg", ".tmp-abcdef", "notes.txt"})
    Put(name, "x");
  fs::create_directory(Path("dir.tmp-abcdef"));
  // Only regular files named as a base name, ".tmp-" and exactly six letters or digits are
  // removed; here those are the two. Shorter or longer suffixes, an empty base name, other names
  // and a directory are kept.
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_.string()), 2);
  for (const char* kept :
       {"keep.tmp-abc", "keep.tmp-abcdefg", ".tmp-abcdef", "notes.txt", "dir.tmp-abcdef"})
    EXPECT_TRUE(fs::exists(Path(kept))) << kept;
  EXPECT_FALSE(fs::exists(Path("nobaru.ini.tmp-a1B2c3")));
}

TEST_F(TempDir, UnreadableIsNotMissing) {
  // A link that points to itself exists but can never be opened.
  fs::create_symlink("loop.ini", Path("loop.ini"));  // there, but never readable
  EXPECT_THROW(ReadFileBytes(Path("loop.ini")), UnreadableFile);
  try {
    ReadFileBytes(Path("missing.ini"));
    ADD_FAILURE() << "a missing file reads";
  } catch (const UnreadableFile&) {
    ADD_FAILURE() << "a missing file is not an unreadable one";
  } catch (const Failure&) {
  }
}

}  // namespace
}  // namespace nobaru
